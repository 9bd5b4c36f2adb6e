#include "printer/print_transports.h"

#include <exception>
#include <thread>

#include "platform/serial_port.h"
#include "platform/spooler.h"
#include "platform/tcp_client.h"

namespace vellora {

namespace {

// print_raw_com's read time-out; the port is only written to.
constexpr std::chrono::seconds COM_READ_TIMEOUT{5};

std::string non_empty_or(const std::optional<std::string>& first, const std::optional<std::string>& second) {
    if (first && !first->empty()) return *first;
    return second.value_or("");
}

}  // namespace

bool print_raw(const std::string& printer_name, const Bytes& data) {
    try {
        platform::spooler().print_raw_document(printer_name, SPOOLER_DOCUMENT_NAME, data);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        logger().info("Impression reussie (spouleur) sur " + printer_name);
        return true;
    } catch (const std::exception& e) {
        logger().error("Erreur impression spouleur " + printer_name + ": " + e.what());
        return false;
    }
}

bool print_raw_com(const std::string& com_port, const Bytes& data, int baudrate) {
    try {
        auto& serial = platform::serial_ports();
        if (!serial.available()) {
            logger().error("Bibliothèque des ports série absente: impression COM impossible sur " + com_port);
            return false;
        }
        serial.write_job(com_port, data, baudrate, COM_READ_TIMEOUT);
        logger().info("Impression reussie (COM) sur " + com_port);
        return true;
    } catch (const std::exception& e) {
        logger().error("Erreur impression COM " + com_port + ": " + e.what());
        return false;
    }
}

bool print_via_network(const std::string& host, const Bytes& data, int tcp_port, std::chrono::milliseconds timeout) {
    const std::string target = host + ":" + std::to_string(tcp_port);
    try {
        if (tcp_port <= 0 || tcp_port > 65535) throw platform::NetworkError("port TCP invalide");
        platform::TcpConnection connection(host, static_cast<std::uint16_t>(tcp_port), timeout);
        connection.send_all(data);
        connection.shutdown_send();
        // Gives the printer time to take the data before the socket closes.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    } catch (const std::exception& e) {
        logger().error("Erreur impression reseau " + target + ": " + e.what());
        return false;
    }
    logger().info("Impression reussie (reseau TCP) sur " + target);
    return true;
}

bool print_smart(const PrinterRecord& printer_info, const Bytes& data) {
    const std::string connection = printer_info.connection_type.value_or("usb");
    if (connection == "bluetooth_com") {
        const std::string com_port =
            printer_info.com_port && !printer_info.com_port->empty() ? *printer_info.com_port : printer_info.port;
        logger().info("Routage impression → Bluetooth COM " + com_port);
        return print_raw_com(com_port, data, 9600);
    }
    if (connection == "network") {
        const std::string ip = non_empty_or(printer_info.ip, printer_info.network_ip);
        const int tcp_port = printer_info.tcp_port.value_or(9100);
        if (ip.empty()) {
            // Discovery types a spooler printer "network" when its description
            // holds a full stop; it has no address but the spooler reaches it.
            if (!printer_info.name.empty()) {
                logger().info("Routage impression → spouleur Windows (" + connection + "): " + printer_info.name);
                return print_raw(printer_info.name, data);
            }
            logger().error("connection_type=network mais pas d'IP configuree dans printer_info");
            return false;
        }
        logger().info("Routage impression → réseau TCP " + ip + ":" + std::to_string(tcp_port));
        return print_via_network(ip, data, tcp_port, std::chrono::seconds(10));
    }
    logger().info("Routage impression → spouleur Windows (" + connection + "): " + printer_info.name);
    return print_raw(printer_info.name, data);
}

}  // namespace vellora
