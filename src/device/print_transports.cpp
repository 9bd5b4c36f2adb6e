#include "device/print_transports.h"

#include "platform/serial_port.h"
#include "utils/log.h"

namespace vellora {

namespace {

// print_raw_com's read time-out; the port is only written to.
constexpr std::chrono::seconds COM_READ_TIMEOUT{5};

}  // namespace

bool send_logged(const PrintTarget& target, const Bytes& data, DeliveryOutcome* confirmation,
                 const std::string& success_line, const std::string& error_prefix) {
    DeliveryOutcome outcome = deliver(target, data, confirmation != nullptr);
    if (outcome.sent) {
        logger().info(success_line);
    } else {
        logger().error(error_prefix + outcome.error);
    }
    const bool sent = outcome.sent;
    if (confirmation) *confirmation = std::move(outcome);
    return sent;
}

bool print_raw(const std::string& printer_name, const Bytes& data, DeliveryOutcome* confirmation) {
    return send_logged(PrintTarget{TransportKind::spooler, printer_name}, data, confirmation,
                       "Impression reussie (spouleur) sur " + printer_name,
                       "Erreur impression spouleur " + printer_name + ": ");
}

bool print_raw_com(const std::string& com_port, const Bytes& data, int baudrate, DeliveryOutcome* confirmation) {
    if (!platform::serial_ports().available()) {
        logger().error("Bibliothèque des ports série absente: impression COM impossible sur " + com_port);
        if (confirmation) *confirmation = deliver_impossible("bibliothèque des ports série absente");
        return false;
    }
    return send_logged(PrintTarget{TransportKind::serial, com_port, 0, baudrate, COM_READ_TIMEOUT}, data, confirmation,
                       "Impression reussie (COM) sur " + com_port, "Erreur impression COM " + com_port + ": ");
}

bool print_via_network(const std::string& host, const Bytes& data, int tcp_port, std::chrono::milliseconds timeout,
                       DeliveryOutcome* confirmation) {
    const PrintTarget target{TransportKind::tcp, host, tcp_port, 9600, timeout};
    return send_logged(target, data, confirmation, "Impression reussie (reseau TCP) sur " + target_text(target),
                       "Erreur impression reseau " + target_text(target) + ": ");
}

bool print_smart(const PrinterRecord& printer_info, const Bytes& data, DeliveryOutcome* confirmation) {
    const std::string connection = printer_info.connection_type.value_or("usb");
    const auto target = print_target_of(printer_info);
    if (!target) {
        logger().error("connection_type=network mais pas d'IP configuree dans printer_info");
        if (confirmation) *confirmation = deliver_impossible("aucune adresse IP configurée");
        return false;
    }
    switch (target->kind) {
        case TransportKind::serial:
            logger().info("Routage impression → Bluetooth COM " + target->address);
            return print_raw_com(target->address, data, target->baudrate, confirmation);
        case TransportKind::tcp:
            logger().info("Routage impression → réseau TCP " + target_text(*target));
            return print_via_network(target->address, data, target->port, target->timeout, confirmation);
        case TransportKind::spooler:
        case TransportKind::rfcomm: break;
    }
    logger().info("Routage impression → spouleur Windows (" + connection + "): " + printer_info.name);
    return print_raw(printer_info.name, data, confirmation);
}

}  // namespace vellora
