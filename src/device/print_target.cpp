#include "device/print_target.h"

#include "device/transport_table.h"

namespace vellora {

namespace {

PrintTarget addressed(TransportKind kind, std::string address, int port, int baudrate = 9600) {
    PrintTarget target{kind, std::move(address), port, baudrate, transport_of(kind).timeout};
    target.name = device_name(target);
    return target;
}

PrintTarget listed_as(PrintTarget target, const PrinterRecord& record, const std::string& connection) {
    target.name = record.name;
    target.connection_type = connection;
    return target;
}

std::optional<std::string> optional_text(const Json& json, const char* name) {
    auto it = json.find(name);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Jobs queued by earlier versions kept the whole printer record.
PrinterRecord stored_record(const Json& json) {
    PrinterRecord record;
    record.name = json.at("name").get<std::string>();
    record.port = json.value("port", "");
    record.connection_type = optional_text(json, "connection_type");
    record.com_port = optional_text(json, "com_port");
    record.ip = optional_text(json, "ip");
    record.network_ip = optional_text(json, "network_ip");
    if (auto it = json.find("tcp_port"); it != json.end() && it->is_number_integer()) record.tcp_port = it->get<int>();
    return record;
}

// The forms earlier versions stored, one per route that queued the job.
std::optional<PrintTarget> earlier_form(const Json& json, const std::string& kind) {
    if (kind == "printer") {
        const PrinterRecord record = stored_record(json);
        auto target = print_target_of(record);
        if (!target) throw std::invalid_argument("aucune adresse pour l'imprimante " + record.name);
        return target;
    }
    if (kind == "network") return tcp_target(json.at("ip").get<std::string>(), json.at("port").get<int>());
    if (kind == "bluetooth_com") {
        return serial_target(json.at("port").get<std::string>(), json.at("baudrate").get<int>());
    }
    if (kind == "bluetooth_socket") {
        return rfcomm_target(json.at("address").get<std::string>(), json.at("rfcomm_port").get<int>());
    }
    return std::nullopt;
}

}  // namespace

std::optional<PrintTarget> print_target_of(const PrinterRecord& record) {
    const std::string connection = record.connection_type.value_or("usb");
    if (connection == "bluetooth_com") {
        const std::string& port = record.com_port && !record.com_port->empty() ? *record.com_port : record.port;
        return listed_as(serial_target(port, 9600), record, connection);
    }
    if (connection == "network") {
        std::string ip = record.ip.value_or("");
        if (ip.empty()) ip = record.network_ip.value_or("");
        if (!ip.empty()) return listed_as(tcp_target(ip, record.tcp_port.value_or(9100)), record, connection);
        if (record.name.empty()) return std::nullopt;
    }
    return listed_as(spooler_target(record.name), record, connection);
}

PrintTarget spooler_target(const std::string& printer_name) {
    return addressed(TransportKind::spooler, printer_name, 0);
}

PrintTarget serial_target(const std::string& port, int baudrate) {
    return addressed(TransportKind::serial, port, 0, baudrate);
}

PrintTarget tcp_target(const std::string& host, int tcp_port) { return addressed(TransportKind::tcp, host, tcp_port); }

PrintTarget rfcomm_target(const std::string& address, int channel) {
    return addressed(TransportKind::rfcomm, address, channel);
}

std::string target_text(const PrintTarget& target) {
    if (transport_of(target.kind).numbered) return target.address + ":" + std::to_string(target.port);
    return target.address;
}

std::string device_name(const PrintTarget& target) {
    return transport_of(target.kind).port_in_name ? target_text(target) : target.address;
}

std::string target_key(const PrintTarget& target) {
    return std::string(transport_of(target.kind).key_prefix) + ":" + target_text(target);
}

Json to_json(const PrintTarget& target) {
    Json json = {{"kind", transport_of(target.kind).name},
                 {"address", target.address},
                 {"port", target.port},
                 {"baudrate", target.baudrate},
                 {"timeout_ms", target.timeout.count()},
                 {"name", target.name}};
    if (listed(target)) json["connection_type"] = target.connection_type;
    return json;
}

PrintTarget print_target_from_json(const Json& json) {
    const auto kind = json.at("kind").get<std::string>();
    const Transport* transport = transport_named(kind);
    if (!transport) {
        if (auto target = earlier_form(json, kind)) return *target;
        throw UnknownTransport(kind);
    }
    PrintTarget target{transport->kind,
                       json.at("address").get<std::string>(),
                       json.at("port").get<int>(),
                       json.at("baudrate").get<int>(),
                       std::chrono::milliseconds(json.at("timeout_ms").get<std::int64_t>()),
                       json.at("name").get<std::string>(),
                       json.value("connection_type", "")};
    return target;
}

}  // namespace vellora
