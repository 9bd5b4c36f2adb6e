#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/json.h"
#include "device/printer_discovery.h"

namespace vellora {

// The ways a job leaves this machine; each has its row in the transport table.
enum class TransportKind { spooler, serial, tcp, rfcomm };

// Where one job goes, fixed when the job is accepted: everything a
// transport needs to reach the printer, and the names it goes by.
struct PrintTarget {
    TransportKind kind = TransportKind::spooler;
    // The spooler printer's name, the serial device (COM3, /dev/ttyUSB0),
    // the host, or the Bluetooth address (AA:BB:CC:DD:EE:FF).
    std::string address;
    int port = 0;         // TCP port, or RFCOMM channel
    int baudrate = 9600;  // serial only
    // TCP and RFCOMM: bounds the connection and each send. Serial: the
    // port's read time-out (its writes have none). Spooler: unused.
    std::chrono::milliseconds timeout{std::chrono::seconds(10)};
    // The name people see: the listed printer's, or the device as the
    // request named it ("192.168.1.20:9100", "COM5", the Bluetooth address).
    std::string name{};
    // The connection type of the printer of the list it was chosen from
    // ("usb", "network"...), which its log lines name; empty for a device
    // the request named by its address.
    std::string connection_type{};

    bool operator==(const PrintTarget&) const = default;
};

// The target of a printer of the list, by its connection type, the only
// place that reads it: "bluetooth_com" goes to its COM port (`com_port`,
// else `port`) at 9600 baud; "network" with an address (`ip`, else
// `network_ip`) to TCP on `tcp_port` (9100); every other type, and
// "network" without an address, to the spooler under `name` (discovery
// types a spooler printer "network" from its description). Nothing when the
// record names no way at all.
std::optional<PrintTarget> print_target_of(const PrinterRecord& record);

// Devices the request names by address, with their transport's time-out.
PrintTarget spooler_target(const std::string& printer_name);
PrintTarget serial_target(const std::string& port, int baudrate);
PrintTarget tcp_target(const std::string& host, int tcp_port);
PrintTarget rfcomm_target(const std::string& address, int channel);

// True for a target chosen from the printer list.
inline bool listed(const PrintTarget& target) { return !target.connection_type.empty(); }

// "host:port", "address:channel", or the address alone.
std::string target_text(const PrintTarget& target);

// The device as log lines and answers name it: "host:port", or the address
// alone where people do not see the channel (RFCOMM).
std::string device_name(const PrintTarget& target);

// One per physical device ("tcp:192.168.1.20:9100"): a printer reached
// through the list and by its address has one key, so one order.
std::string target_key(const PrintTarget& target);

// The target as a queued job keeps it, and back. Reading takes the forms
// earlier versions stored too: a printer record ("kind": "printer"),
// "network", "bluetooth_com" and "bluetooth_socket". Throws
// std::invalid_argument (UnknownTransport for a kind no row names) or the
// JSON library's error for a description that cannot be read.
Json to_json(const PrintTarget& target);
PrintTarget print_target_from_json(const Json& json);

class UnknownTransport : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace vellora
