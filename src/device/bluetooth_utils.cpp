#include "device/bluetooth_utils.h"

#include <exception>

#include "base/ascii_case.h"
#include "base/encoding_names.h"
#include "base/json.h"
#include "device/bluetooth_address.h"
#include "device/diagnostics.h"
#include "device/print_transports.h"
#include "device/printer_discovery.h"
#include "escpos/text_encoding.h"
#include "platform/bluetooth.h"
#include "platform/local_time.h"
#include "platform/serial_port.h"
#include "utils/log.h"

namespace vellora {

namespace {

constexpr std::uint32_t MAJOR_CLASS_MASK = 0x1F00;
constexpr std::uint32_t MAJOR_CLASS_IMAGING = 0x0600;

const std::string SERIAL_LIBRARY_MISSING = "Bibliothèque des ports série absente";

}  // namespace

Json to_json(const ComPortEntry& entry) {
    return Json{{"port", entry.port},
                {"name", entry.name},
                {"hwid", entry.hwid},
                {"is_bluetooth", entry.is_bluetooth},
                {"type", entry.type}};
}

Json to_json(const BluetoothDeviceEntry& entry) {
    return Json{{"address", entry.address},
                {"name", entry.name},
                {"device_class", entry.device_class},
                {"is_printer", entry.is_printer},
                {"type", entry.type}};
}

Json to_json(const BluetoothScan& scan) {
    if (scan.error) return Json{{"error", *scan.error}, {"devices", Json::array()}};
    Json list = Json::array();
    for (const auto& device : scan.devices) list.push_back(to_json(device));
    return list;
}

std::vector<ComPortEntry> get_all_com_ports() {
    std::vector<ComPortEntry> entries;
    try {
        auto& serial = platform::serial_ports();
        if (!serial.available()) {
            logger().error(SERIAL_LIBRARY_MISSING + ": liste des ports COM impossible");
            return entries;
        }
        for (const auto& port : serial.enumerate()) {
            ComPortEntry entry{port.device, port.description, port.hardware_id, false, "serial_com"};
            entry.is_bluetooth = is_bluetooth_serial_port(port.description, port.hardware_id);
            if (entry.is_bluetooth) entry.type = "bluetooth_com";
            entries.push_back(std::move(entry));
        }
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur liste ports COM: ") + e.what());
    }
    return entries;
}

std::vector<ComPortEntry> get_bluetooth_com_ports() {
    std::vector<ComPortEntry> bluetooth;
    for (auto& entry : get_all_com_ports()) {
        if (entry.is_bluetooth) bluetooth.push_back(std::move(entry));
    }
    return bluetooth;
}

BluetoothScan discover_bluetooth_devices(int duration) {
    BluetoothScan scan;
    try {
        const auto inquiry = platform::bluetooth_stack().inquire(std::chrono::seconds(duration));
        if (inquiry.outcome == platform::BluetoothInquiry::Outcome::unavailable) {
            logger().warning("Bluetooth indisponible (" + inquiry.error + "): scan Bluetooth impossible");
            scan.error = "Bluetooth indisponible: " + inquiry.error;
            return scan;
        }
        for (const auto& device : inquiry.devices) {
            BluetoothDeviceEntry entry;
            entry.address = format_bluetooth_address(device.address);
            entry.name = device.name.empty() ? "Inconnu" : device.name;
            entry.device_class = device.device_class;
            entry.is_printer = (device.device_class & MAJOR_CLASS_MASK) == MAJOR_CLASS_IMAGING;
            scan.devices.push_back(std::move(entry));
        }
        if (inquiry.outcome == platform::BluetoothInquiry::Outcome::failed) {
            logger().error("Erreur scan Bluetooth: " + inquiry.error);
            return scan;
        }
        logger().info(std::to_string(scan.devices.size()) + " appareils Bluetooth decouverts");
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur scan Bluetooth: ") + e.what());
    }
    return scan;
}

bool print_via_com_port(const std::string& port, const Bytes& data, int baudrate, std::chrono::milliseconds timeout,
                        DeliveryOutcome* confirmation) {
    PrintTarget target = serial_target(port, baudrate);
    target.timeout = timeout;
    return send_logged(target, data, confirmation, transport_of(TransportKind::serial).addressed_texts);
}

bool print_via_bluetooth_socket(const std::string& address, const Bytes& data, int rfcomm_port,
                                std::chrono::milliseconds timeout, DeliveryOutcome* confirmation) {
    PrintTarget target = rfcomm_target(address, rfcomm_port);
    target.timeout = timeout;
    return send_logged(target, data, confirmation, transport_of(TransportKind::rfcomm).texts);
}

Bytes build_test_ticket(std::string_view display_name, std::string_view connection_type) {
    return build_test_ticket(display_name, connection_type, platform::local_now());
}

Bytes build_test_ticket(std::string_view display_name, std::string_view connection_type, const std::tm& now) {
    const auto line = [](std::string_view text) { return safe_encode_french(text, ASCII_ENCODING) + "\n"; };
    Bytes ticket = get_robust_init_command();
    ticket += get_codepage_command(ASCII_ENCODING);
    ticket.append(ESC_CENTER).append(ESC_BOLD_ON).append(ESC_DOUBLE_HEIGHT_ON);
    ticket += line("TEST BLUETOOTH");
    ticket.append(ESC_DOUBLE_HEIGHT_OFF).append(ESC_BOLD_OFF) += "\n";
    ticket.append(ESC_LEFT);
    ticket += line("Imprimante: " + std::string(display_name));
    ticket += line("Connexion: " + ascii_upper(connection_type));
    ticket += line("Date: " + format_ticket_time(now)) + "\n";
    ticket.append(ESC_CENTER).append(ESC_BOLD_ON);
    ticket += line("*** CONNEXION BT OK ***");
    ticket.append(ESC_BOLD_OFF);
    ticket += get_robust_cut_command();
    return ticket;
}

bool test_bluetooth_printer_com(const std::string& port) {
    return print_via_com_port(port, build_test_ticket(port, "COM"), 9600, std::chrono::seconds(5));
}

bool test_bluetooth_printer_socket(const std::string& address, int rfcomm_port) {
    return print_via_bluetooth_socket(address, build_test_ticket(address, "SOCKET"), rfcomm_port,
                                      std::chrono::seconds(10));
}

}  // namespace vellora
