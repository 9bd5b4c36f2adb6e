#include "device/printer_discovery.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>

#include "base/ascii_case.h"
#include "base/encoding_names.h"
#include "base/json.h"
#include "platform/serial_port.h"
#include "platform/spooler.h"
#include "utils/log.h"

namespace vellora {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

PrinterRecord bluetooth_com_record(int id, const platform::SerialPortInfo& port) {
    PrinterRecord record;
    record.id = id;
    record.name = port.description.empty() ? port.device : port.description;
    record.port = port.device;
    record.connection_type = "bluetooth_com";
    record.com_port = port.device;
    return record;
}

// Spooler printers; `bluetooth_ports` collects the upper-cased ports of those
// reached through a Bluetooth serial link, so their COM port is not listed twice.
void add_spooler_printers(std::vector<PrinterRecord>& list, std::set<std::string>& bluetooth_ports) {
    auto& spooler = platform::spooler();
    try {
        const auto printers = spooler.enumerate_printers();
        std::string default_name;
        try {
            default_name = spooler.default_printer_name();
        } catch (const std::exception&) {
            // No readable default: no record is the default.
        }
        for (std::size_t i = 0; i < printers.size(); ++i) {
            const auto& printer = printers[i];
            platform::SpoolerPrinterDetails details;
            try {
                details = spooler.printer_details(printer.name);
            } catch (const std::exception&) {
                // Port and driver stay empty.
            }
            std::string type = _detect_connection_type(printer.description);
            if (type == "bluetooth_com") {
                type = "bluetooth_spooler";
                bluetooth_ports.insert(ascii_upper(details.port_name));
            }
            PrinterRecord record;
            record.id = static_cast<int>(i);
            record.name = printer.name;
            record.port = details.port_name;
            record.driver = details.driver_name;
            record.is_default = printer.name == default_name && !default_name.empty();
            record.width = detect_printer_width(printer.name);
            record.connection_type = type;
            list.push_back(std::move(record));
        }
        logger().info(std::to_string(list.size()) + " imprimantes spouleur detectees");
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur enumeration imprimantes Windows: ") + e.what());
    }
}

void add_bluetooth_com_ports(std::vector<PrinterRecord>& list, const std::set<std::string>& bluetooth_ports) {
    auto& serial = platform::serial_ports();
    if (!serial.available()) return;
    try {
        for (const auto& port : serial.enumerate()) {
            if (!is_bluetooth_serial_port(port.description, port.hardware_id)) continue;
            if (bluetooth_ports.count(ascii_upper(port.device))) continue;
            list.push_back(bluetooth_com_record(static_cast<int>(list.size()), port));
            logger().info("Port COM Bluetooth ajoute: " + port.device + " (" + port.description + ")");
        }
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur detection ports COM BT: ") + e.what());
    }
}

}  // namespace

Json to_json(const PrinterRecord& record) {
    Json out = {{"id", record.id},
                {"name", record.name},
                {"port", record.port},
                {"driver", record.driver},
                {"is_default", record.is_default},
                {"width", paper_name(record.width)},
                {"encoding", record.encoding}};
    if (record.connection_type) out["connection_type"] = *record.connection_type;
    if (record.com_port) out["com_port"] = *record.com_port;
    if (record.ip) out["ip"] = *record.ip;
    if (record.network_ip) out["network_ip"] = *record.network_ip;
    if (record.tcp_port) out["tcp_port"] = *record.tcp_port;
    return out;
}

std::string _detect_connection_type(std::string_view text) {
    if (text.empty()) return "unknown";
    const std::string u = ascii_upper(text);
    if (starts_with(u, "USB") || contains(u, "USBPRINT")) return "usb";
    if (starts_with(u, "COM") || starts_with(u, "BT") || contains(u, "BLUETOOTH") || contains(u, "RFCOMM")) {
        return "bluetooth_com";
    }
    if (starts_with(u, "IP_") || starts_with(u, "WSD") || contains(text, ".")) return "network";
    if (starts_with(u, "LPT")) return "parallel";
    return "usb";
}

bool is_bluetooth_serial_port(std::string_view description, std::string_view hardware_id) {
    const std::string d = ascii_lower(description);
    return contains(d, "bluetooth") || contains(ascii_lower(hardware_id), "bth") || contains(d, "rfcomm");
}

Paper detect_printer_width(const std::string& printer_name) {
    const std::string found_58 = "Détection: " + printer_name + " identifiée comme imprimante 58mm";
    try {
        auto& spooler = platform::spooler();
        const auto details = spooler.printer_details(printer_name);
        const std::string port = ascii_lower(details.port_name);
        const std::string text = ascii_lower(printer_name) + " " + ascii_lower(details.driver_name) + " " + port;

        if (contains(text, "tm-t20mini") || contains(text, "tmt20mini")) {
            logger().info(found_58);
            return Paper::mm58;
        }
        for (const char* keyword : keywords_80mm) {
            if (contains(text, keyword)) {
                logger().info("Détection: " + printer_name + " identifiée comme imprimante 80mm");
                return Paper::mm80;
            }
        }
        for (const char* keyword : keywords_58mm) {
            if (contains(text, keyword)) {
                logger().info(found_58);
                return Paper::mm58;
            }
        }
        try {
            const auto sizes = spooler.paper_sizes(printer_name, port);
            auto any = [&](auto condition) { return std::any_of(sizes.begin(), sizes.end(), condition); };
            if (any([](const auto& s) { return s.width > 700; })) return Paper::mm80;
            if (any([](const auto& s) { return s.width >= 500 && s.width <= 700; })) return Paper::mm58;
        } catch (const std::exception&) {
            // Paper sizes are only a hint.
        }
        logger().info("Impossible de détecter la largeur pour " + printer_name + ", utilisation de 58mm par défaut");
        return Paper::mm58;
    } catch (const std::exception& e) {
        logger().error("Erreur lors de la détection de la largeur pour " + printer_name + ": " + e.what());
        return Paper::mm58;
    }
}

std::string detect_printer_encoding(const std::string& printer_name) {
    logger().info("Configuration ASCII universelle: " + printer_name +
                  " → Encodage ASCII (pour toutes les imprimantes)");
    return ASCII_ENCODING;
}

std::vector<PrinterRecord> get_printers() {
    std::vector<PrinterRecord> list;
    std::set<std::string> bluetooth_ports;
    add_spooler_printers(list, bluetooth_ports);
    add_bluetooth_com_ports(list, bluetooth_ports);
    logger().info(std::to_string(list.size()) + " imprimantes totales (USB + Bluetooth + reseau)");
    return list;
}

}  // namespace vellora
