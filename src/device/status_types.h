#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellora {

// What is known of a printer's state, from the printer itself or from the
// spooler. Nothing (null) means this path cannot tell, never a guess.
struct PrinterStatus {
    std::optional<bool> online;
    std::string paper = "unknown";  // "ok", "near_end", "out" or "unknown"
    std::optional<bool> cover_open;
    std::optional<bool> drawer_open;
    std::vector<std::string> errors;  // French, one per fault
    std::string source = "printer";   // "printer" or "spooler"
    std::string message;              // one French sentence for the user
    // A fault that stops printing besides those above (cutter, printer
    // error, stopped queue, aborted job); not shown as a member of its own.
    bool fault = false;
};

// What became of one job.
struct DeliveryOutcome {
    bool sent = false;  // the transport took every byte
    std::string error;  // why not, when !sent (the transport's own text)
    // Only when confirmation was asked for:
    std::string state;   // "printed", "failed" or "unknown"
    std::string reason;  // French
    std::optional<PrinterStatus> status;
};

}  // namespace vellora
