#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/print_target.h"

namespace vellora {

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

// The link of the target's transport (its row in the transport table), not yet open.
std::unique_ptr<PrinterLink> make_printer_link(const PrintTarget& target);

// One per transport file, named by its row.
std::unique_ptr<PrinterLink> make_spooler_link(const PrintTarget& target);
std::unique_ptr<PrinterLink> make_serial_link(const PrintTarget& target);
std::unique_ptr<PrinterLink> make_tcp_link(const PrintTarget& target);
std::unique_ptr<PrinterLink> make_rfcomm_link(const PrintTarget& target);

}  // namespace vellora
