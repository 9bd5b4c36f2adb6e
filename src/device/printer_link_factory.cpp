#include "device/printer_link.h"

namespace vellora {

std::string target_text(const PrintTarget& target) {
    if (target.kind == TransportKind::tcp || target.kind == TransportKind::rfcomm) {
        return target.address + ":" + std::to_string(target.port);
    }
    return target.address;
}

std::unique_ptr<PrinterLink> make_printer_link(const PrintTarget& target) {
    switch (target.kind) {
        case TransportKind::serial: return make_serial_link(target);
        case TransportKind::tcp: return make_tcp_link(target);
        case TransportKind::rfcomm: return make_rfcomm_link(target);
        case TransportKind::spooler: break;
    }
    return make_spooler_link(target);
}

std::optional<PrintTarget> print_target_of(const PrinterRecord& record) {
    const std::string connection = record.connection_type.value_or("usb");
    if (connection == "bluetooth_com") {
        const std::string& port = record.com_port && !record.com_port->empty() ? *record.com_port : record.port;
        return PrintTarget{TransportKind::serial, port, 0, 9600, std::chrono::seconds(5)};
    }
    if (connection == "network") {
        std::string ip = record.ip.value_or("");
        if (ip.empty()) ip = record.network_ip.value_or("");
        if (!ip.empty()) {
            return PrintTarget{TransportKind::tcp, ip, record.tcp_port.value_or(9100), 9600, std::chrono::seconds(10)};
        }
        if (record.name.empty()) return std::nullopt;
    }
    return PrintTarget{TransportKind::spooler, record.name, 0, 9600, std::chrono::seconds(10)};
}

}  // namespace vellora
