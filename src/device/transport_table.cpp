#include "device/transport_table.h"

#include <array>

#include "device/printer_link.h"
#include "platform/serial_port.h"

namespace vellora {

namespace {

using std::chrono::seconds;

bool serial_library_present() { return platform::serial_ports().available(); }

// In the order of TransportKind.
constexpr std::array<Transport, 4> TABLE = {{
    {.kind = TransportKind::spooler,
     .name = "spooler",
     .key_prefix = "spooler",
     .numbered = false,
     .port_in_name = false,
     .timeout = seconds(10),
     .spooled = true,
     .make_link = make_spooler_link,
     .available = nullptr,
     .missing = {},
     .routing = "spouleur Windows",
     .texts = {"Impression reussie (spouleur) sur ", "Erreur impression spouleur "},
     .refused = "Échec de l'impression sur "},
    {.kind = TransportKind::serial,
     .name = "serial",
     .key_prefix = "com",
     .numbered = false,
     .port_in_name = false,
     .timeout = seconds(5),
     .spooled = false,
     .make_link = make_serial_link,
     .available = serial_library_present,
     .missing = "bibliothèque des ports série absente",
     .routing = "Bluetooth COM",
     .texts = {"Impression reussie (COM) sur ", "Erreur impression COM ",
               "Bibliothèque des ports série absente: impression COM impossible sur "},
     .addressed_texts = {"Impression OK via port COM ", "Erreur impression port COM ",
                         "Bibliothèque des ports série absente: impression impossible sur le port COM "},
     .refused = "Echec impression Bluetooth vers "},
    {.kind = TransportKind::tcp,
     .name = "tcp",
     .key_prefix = "tcp",
     .numbered = true,
     .port_in_name = true,
     .timeout = seconds(10),
     .spooled = false,
     .make_link = make_tcp_link,
     .available = nullptr,
     .missing = {},
     .routing = "réseau TCP",
     .texts = {"Impression reussie (reseau TCP) sur ", "Erreur impression reseau "},
     .refused = "Echec impression TCP vers "},
    {.kind = TransportKind::rfcomm,
     .name = "rfcomm",
     .key_prefix = "rfcomm",
     .numbered = true,
     .port_in_name = false,
     .timeout = seconds(10),
     .spooled = false,
     .make_link = make_rfcomm_link,
     .available = nullptr,
     .missing = {},
     .routing = "Bluetooth RFCOMM",
     .texts = {"Impression BT OK vers ", "Erreur connexion Bluetooth "},
     .refused = "Echec impression Bluetooth vers "},
}};

constexpr bool in_kind_order() {
    for (std::size_t i = 0; i < TABLE.size(); ++i) {
        if (static_cast<std::size_t>(TABLE[i].kind) != i) return false;
    }
    return true;
}
static_assert(in_kind_order(), "transport_of indexes the table by kind");

}  // namespace

std::span<const Transport> transports() { return TABLE; }

const Transport& transport_of(TransportKind kind) { return TABLE[static_cast<std::size_t>(kind)]; }

const Transport* transport_named(std::string_view name) {
    for (const auto& transport : TABLE) {
        if (transport.name == name) return &transport;
    }
    return nullptr;
}

std::unique_ptr<PrinterLink> make_printer_link(const PrintTarget& target) {
    return transport_of(target.kind).make_link(target);
}

}  // namespace vellora
