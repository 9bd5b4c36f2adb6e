#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/printer_discovery.h"

namespace vellora {

// The ways a job leaves this machine.
enum class TransportKind { spooler, serial, tcp, rfcomm };

// Everything a transport needs to reach one printer. A queue keeps this
// with the job's bytes.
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
};

// "host:port", "address:channel", or the address alone.
std::string target_text(const PrintTarget& target);

using LinkClock = std::chrono::steady_clock;

// One connection to a printer, used in this order: open, send (any number of
// times), read, close. Every call throws the platform's error on failure;
// the printer functions above this layer catch it and never throw. The
// connection is released by close() and, on every other path, by the destructor.
class PrinterLink {
public:
    virtual ~PrinterLink() = default;

    virtual void open() = 0;
    virtual void send(std::string_view bytes) = 0;
    // What the printer sends back before `deadline` (at most `max` bytes);
    // empty when nothing came in time. One-way links give nothing at once.
    virtual std::string read(std::size_t max, LinkClock::time_point deadline) = 0;
    // False when nothing can come back on this link (the spooler, or a
    // double that only takes whole jobs).
    virtual bool two_way() const = 0;
    // Ends the job as the transport needs (the spooler document submitted,
    // the serial output drained, the TCP sending side shut and a pause for
    // the printer to take the data) and releases the connection.
    virtual void close() = 0;
    // The spooler's id of the job, once closed, where the transport has one.
    virtual std::optional<int> job_id() const { return std::nullopt; }
};

// The factory: one link per target kind, not yet open.
std::unique_ptr<PrinterLink> make_printer_link(const PrintTarget& target);

// The factory from a printer record, by its connection type: "bluetooth_com"
// goes to its COM port (`com_port`, else `port`) at 9600 baud; "network" with
// an address (`ip`, else `network_ip`) to TCP on `tcp_port` (9100); every
// other type, and "network" without an address, to the spooler under `name`
// (discovery types a spooler printer "network" from its description).
// Nothing when the record names no way at all.
std::optional<PrintTarget> print_target_of(const PrinterRecord& record);

// One per transport file.
std::unique_ptr<PrinterLink> make_spooler_link(const PrintTarget& target);
std::unique_ptr<PrinterLink> make_serial_link(const PrintTarget& target);
std::unique_ptr<PrinterLink> make_tcp_link(const PrintTarget& target);
std::unique_ptr<PrinterLink> make_rfcomm_link(const PrintTarget& target);

}  // namespace vellora
