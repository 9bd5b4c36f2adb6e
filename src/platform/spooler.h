#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/seam.h"

namespace vellora::platform {

// A spooler call that failed; what() is the system's own description.
class SpoolerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One enumerated printer (what a level-1 enumeration gives).
struct SpoolerPrinter {
    std::string name;
    std::string description;
};

// Port and driver of one printer (level-2 information); empty when unknown.
struct SpoolerPrinterDetails {
    std::string port_name;
    std::string driver_name;
};

// A paper size the driver offers, in tenths of a millimetre.
struct PaperSize {
    int width = 0;
    int height = 0;
};

// What the spooler knows of one printer's queue.
struct SpoolerQueueState {
    bool known = false;    // false: this spooler cannot tell (every other member is meaningless)
    bool stopped = false;  // the queue is paused or stopped: jobs wait in it
    bool offline = false;
    bool paper_out = false;
    bool paper_near_end = false;
    bool door_open = false;
    bool error = false;  // another fault the spooler reports (jam, intervention needed)
    std::string detail;  // the spooler's own words, for the log
};

// Where one submitted job stands.
enum class SpoolerJobPhase {
    waiting,    // queued, held or being printed
    completed,  // handed to the printer whole
    failed,     // aborted, cancelled or in error
    unknown,    // the spooler cannot tell
};

// The print spooler: winspool on Windows, CUPS on Linux, scripted in tests.
// Every call opens and releases its own handles; failures throw SpoolerError.
class Spooler {
public:
    virtual ~Spooler() = default;

    // Local printers and printer connections, in the spooler's order.
    virtual std::vector<SpoolerPrinter> enumerate_printers() = 0;
    // Throws when the default cannot be read (none set counts as a failure).
    virtual std::string default_printer_name() = 0;
    // Throws when the printer cannot be opened.
    virtual SpoolerPrinterDetails printer_details(const std::string& printer_name) = 0;
    // The driver's paper sizes; port_name is the lower-cased port.
    virtual std::vector<PaperSize> paper_sizes(const std::string& printer_name, const std::string& port_name) = 0;
    // One RAW document holding the whole job in one write.
    virtual void print_raw_document(const std::string& printer_name, const std::string& document_name,
                                    std::string_view data) = 0;
    // The same document, and the spooler's id of the job when it gives one.
    virtual std::optional<int> submit_raw_document(const std::string& printer_name, const std::string& document_name,
                                                   std::string_view data) {
        print_raw_document(printer_name, document_name, data);
        return std::nullopt;
    }
    // The queue's state (CUPS printer-state and -reasons, winspool level-2
    // status bits). Throws when the printer cannot be asked.
    virtual SpoolerQueueState queue_state(const std::string& printer_name) {
        (void)printer_name;
        return {};
    }
    // A submitted job's phase (CUPS job-state, winspool JOB_STATUS_*). Throws
    // when the spooler cannot be asked.
    virtual SpoolerJobPhase job_phase(const std::string& printer_name, int job_id) {
        (void)printer_name;
        (void)job_id;
        return SpoolerJobPhase::unknown;
    }
};

// The system implementation (defined per platform).
std::unique_ptr<Spooler> make_system_spooler();

// The process-wide implementation: the system's unless a test swapped it.
inline Spooler& spooler() { return current_seam<Spooler>(make_system_spooler); }
using ScopedSpoolerOverride = ScopedSeamOverride<Spooler>;

}  // namespace vellora::platform
