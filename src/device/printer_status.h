#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "device/print_target.h"
#include "device/printer_link.h"
#include "device/status_types.h"

namespace vellora {

// {status: "success", online, paper, cover_open, drawer_open, errors, source, message}.
Json to_json(const PrinterStatus& status);

// The errors as one French text: "papier épuisé, capot ouvert".
std::string joined_errors(const PrinterStatus& status);

// True when the status says the paper cannot come out (paper out, cover
// open, off line, a printer error, a stopped queue).
bool blocks_printing(const PrinterStatus& status);

// The real-time status requests DLE EOT n, n = 1 (printer), 2 (off-line
// cause), 3 (error cause), 4 (paper roll sensor).
inline constexpr int REALTIME_STATUS_KINDS = 4;
std::string realtime_status_request(int n);

// The answers to DLE EOT 1 to 4 in that order; nothing where the printer
// did not answer (or answered a byte that is no status byte).
using RealtimeReplies = std::array<std::optional<std::uint8_t>, REALTIME_STATUS_KINDS>;
PrinterStatus decode_realtime_status(const RealtimeReplies& replies);

// Bound of each request's wait for its answer.
inline constexpr std::chrono::milliseconds REALTIME_STATUS_WAIT{500};

// Asks DLE EOT 1 to 4 one at a time on an open two-way link, each answer
// awaited at most `wait`. Throws when the link fails.
RealtimeReplies query_realtime_status(PrinterLink& link, std::chrono::milliseconds wait = REALTIME_STATUS_WAIT);

// The status of any target: the printer's own over a fresh link for the
// two-way ones (serial, TCP, RFCOMM), "offline" with the reason when the
// connection fails and unknown members where the printer stays silent; the
// spooler's view of the queue for a spooler printer. Never throws.
PrinterStatus read_printer_status(const PrintTarget& target);

// The status of a target whose link can say nothing (the spooler before its
// own view is read): every member unknown.
PrinterStatus status_unknown(std::string source, std::string message);

}  // namespace vellora
