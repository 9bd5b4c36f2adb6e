#include "queue/print_target.h"

#include <chrono>
#include <exception>

#include "device/bluetooth_utils.h"
#include "device/delivery.h"
#include "device/print_transports.h"
#include "base/json.h"

namespace vellora::queue {

namespace {

// Leaves the field out when there is no value; optional_text then gives nullopt on reading, so
// absence survives the round trip.
void put_optional(Json& json, const char* name, const std::optional<std::string>& value) {
    if (value) json[name] = *value;
}

std::optional<std::string> optional_text(const Json& json, const char* name) {
    auto it = json.find(name);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Only name is required: at() throws when it is missing, which the sender turns into a failed job.
// A missing port or width falls back to a default, but one of the wrong type throws too.
PrinterRecord record_from(const Json& json) {
    PrinterRecord record;
    record.name = json.at("name").get<std::string>();
    record.port = json.value("port", "");
    record.width = json.value("width", "58mm");
    record.connection_type = optional_text(json, "connection_type");
    record.com_port = optional_text(json, "com_port");
    record.ip = optional_text(json, "ip");
    record.network_ip = optional_text(json, "network_ip");
    if (auto it = json.find("tcp_port"); it != json.end() && it->is_number_integer()) record.tcp_port = it->get<int>();
    return record;
}

std::string tcp_key(const std::string& ip, int port) { return "tcp:" + ip + ":" + std::to_string(port); }

// A job the printer took but that did not come out (paper out, cover open,
// queue stopped, aborted by the spooler) is sent again once the printer is
// back; one the printer took without a word is printed, since sending it
// again could print it twice.
SendOutcome outcome_of(bool sent, const DeliveryOutcome& delivery, const std::string& failure) {
    if (sent && delivery.state != "failed") return {SendResult::printed, ""};
    // A send that failed is said by the transport in the log, in the system's words.
    if (!sent || delivery.reason.empty()) return {SendResult::retry, failure};
    return {SendResult::retry, failure + " : " + delivery.reason};
}

}  // namespace

PrintTarget printer_record_target(const PrinterRecord& record) {
    Json json = {{"kind", "printer"}, {"name", record.name}, {"port", record.port}, {"width", record.width}};
    put_optional(json, "connection_type", record.connection_type);
    put_optional(json, "com_port", record.com_port);
    put_optional(json, "ip", record.ip);
    put_optional(json, "network_ip", record.network_ip);
    if (record.tcp_port) json["tcp_port"] = *record.tcp_port;

    // The key names the device print_smart will reach, so a network printer
    // reached both through the list and by address keeps one order.
    const std::string connection = record.connection_type.value_or("usb");
    // Other connection types, and a network record without an address, keep this key: a USB
    // printer named Caisse gets spooler:Caisse.
    std::string key = "spooler:" + record.name;
    if (connection == "bluetooth_com") {
        // An empty com_port counts as missing, so the record's port names the device instead.
        key = "com:" + (record.com_port && !record.com_port->empty() ? *record.com_port : record.port);
    } else if (connection == "network") {
        const std::string ip = record.ip && !record.ip->empty() ? *record.ip : record.network_ip.value_or("");
        // With no tcp_port the key ends in 9100, the same key network_target builds for that ip
        // and port 9100.
        if (!ip.empty()) key = tcp_key(ip, record.tcp_port.value_or(9100));
    }
    return {json.dump(), key, record.name};
}

PrintTarget network_target(const std::string& ip, int tcp_port) {
    const Json json = {{"kind", "network"}, {"ip", ip}, {"port", tcp_port}};
    return {json.dump(), tcp_key(ip, tcp_port), ip + ":" + std::to_string(tcp_port)};
}

PrintTarget bluetooth_com_target(const std::string& port, int baudrate) {
    const Json json = {{"kind", "bluetooth_com"}, {"port", port}, {"baudrate", baudrate}};
    // Same prefix as in printer_record_target, so jobs for one port share an order whichever
    // builder was used; the baud rate stays out of the key.
    return {json.dump(), "com:" + port, port};
}

PrintTarget bluetooth_socket_target(const std::string& address, int rfcomm_port) {
    const Json json = {{"kind", "bluetooth_socket"}, {"address", address}, {"rfcomm_port", rfcomm_port}};
    return {json.dump(), "rfcomm:" + address + ":" + std::to_string(rfcomm_port), address};
}

SendOutcome send_with_printer_functions(const std::string& bytes, const std::string& target) {
    Json json;
    // Declared outside the try so that the last return can still name a kind no branch took.
    std::string kind;
    DeliveryOutcome delivery;
    try {
        json = Json::parse(target);
        kind = json.at("kind").get<std::string>();
        if (kind == "printer") {
            const PrinterRecord record = record_from(json);
            const bool sent = print_smart(record, bytes, &delivery);
            return outcome_of(sent, delivery, "Échec de l'impression sur " + record.name);
        }
        if (kind == "network") {
            const std::string ip = json.at("ip").get<std::string>();
            const int port = json.at("port").get<int>();
            const bool sent = print_via_network(ip, bytes, port, std::chrono::seconds(10), &delivery);
            return outcome_of(sent, delivery, "Echec impression TCP vers " + ip + ":" + std::to_string(port));
        }
        if (kind == "bluetooth_com" || kind == "bluetooth_socket") {
            const bool com = kind == "bluetooth_com";
            // The device name sits under a different field for each kind, as the two Bluetooth
            // builders wrote it.
            const std::string device = json.at(com ? "port" : "address").get<std::string>();
            const bool sent =
                com ? print_via_com_port(device, bytes, json.at("baudrate").get<int>(), std::chrono::seconds(5),
                                         &delivery)
                    : print_via_bluetooth_socket(device, bytes, json.at("rfcomm_port").get<int>(),
                                                 std::chrono::seconds(10), &delivery);
            return outcome_of(sent, delivery, "Echec impression Bluetooth vers " + device);
        }
    } catch (const std::exception& e) {
        // Broken JSON, a missing field or a wrong type ends here. The stored text does not change,
        // so another attempt would fail the same way and the job is not retried. A std::exception
        // leaving a print function takes this path as well.
        return {SendResult::failed, std::string("Destination du travail illisible : ") + e.what()};
    }
    return {SendResult::failed, "Destination du travail inconnue : " + kind};
}

}  // namespace vellora::queue
