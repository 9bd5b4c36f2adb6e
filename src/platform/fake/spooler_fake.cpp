/*
 * Simulates a print spooler from scripted Printer entries, each carrying its own details, queue
 * state, job phase and failure switches. Calls that need a printer handle go through open, which
 * looks the name up and counts the handle, while accepted documents land in jobs_. One mutex
 * guards it all; open expects the caller to hold it.
 */
#include "platform/fake/spooler_fake.h"

namespace vellora::platform {

void FakeSpooler::add_printer(Printer printer) {
    std::lock_guard lock(mutex_);
    printers_.push_back(std::move(printer));
}

void FakeSpooler::set_default_printer(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    default_ = std::move(name);
}

void FakeSpooler::fail_enumeration(std::string reason) {
    std::lock_guard lock(mutex_);
    enumeration_failure_ = std::move(reason);
}

std::vector<FakeSpooler::Job> FakeSpooler::jobs() const {
    std::lock_guard lock(mutex_);
    return jobs_;
}

int FakeSpooler::opened_handles() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<SpoolerPrinter> FakeSpooler::enumerate_printers() {
    std::lock_guard lock(mutex_);
    if (enumeration_failure_) throw SpoolerError(*enumeration_failure_);
    std::vector<SpoolerPrinter> result;
    for (const auto& p : printers_) result.push_back({p.name, p.description});
    return result;
}

std::string FakeSpooler::default_printer_name() {
    std::lock_guard lock(mutex_);
    if (!default_) throw SpoolerError("GetDefaultPrinter (1722, 'Le serveur RPC n'est pas disponible')");
    return *default_;
}

// The reference points into printers_, so use it only while the lock is held: add_printer may move
// the entries. The count rises only when the name is found.
const FakeSpooler::Printer& FakeSpooler::open(const std::string& printer_name) {
    for (const auto& p : printers_) {
        if (p.name == printer_name) {
            ++opened_;
            return p;
        }
    }
    throw SpoolerError("OpenPrinter (1801, 'Le nom de l'imprimante n'est pas valide')");
}

SpoolerPrinterDetails FakeSpooler::printer_details(const std::string& printer_name) {
    std::lock_guard lock(mutex_);
    const Printer& p = open(printer_name);
    // Fails after open, so the handle is counted even when the details are refused.
    if (p.details_fail) throw SpoolerError("GetPrinter (5, 'Accès refusé')");
    return {p.port, p.driver};
}

// Looks the printer up without open, so no handle is counted and an unknown name gives an empty
// list, not an error.
std::vector<PaperSize> FakeSpooler::paper_sizes(const std::string& printer_name, const std::string&) {
    std::lock_guard lock(mutex_);
    for (const auto& p : printers_) {
        if (p.name != printer_name) continue;
        if (p.paper_sizes_fail) throw SpoolerError("DeviceCapabilities (1804, 'Type de données non valide')");
        return p.paper_sizes;
    }
    return {};
}

void FakeSpooler::print_raw_document(const std::string& printer_name, const std::string& document_name,
                                     std::string_view data) {
    std::lock_guard lock(mutex_);
    const Printer& p = open(printer_name);
    // Thrown before the job is stored, so jobs() lists accepted documents only.
    if (p.print_fails) throw SpoolerError("StartDocPrinter (1804, 'Le type de données spécifié n'est pas valide')");
    jobs_.push_back({printer_name, document_name, std::string(data)});
}

}  // namespace vellora::platform

namespace vellora::platform {

std::optional<int> FakeSpooler::submit_raw_document(const std::string& printer_name, const std::string& document_name,
                                                    std::string_view data) {
    // Has to run before the lock below, since it takes the same non-recursive mutex. If it throws,
    // no job number is returned.
    print_raw_document(printer_name, document_name, data);
    std::lock_guard lock(mutex_);
    // The number is the count of jobs so far, so the first document gets 1.
    return static_cast<int>(jobs_.size());
}

SpoolerQueueState FakeSpooler::queue_state(const std::string& printer_name) {
    std::lock_guard lock(mutex_);
    return open(printer_name).queue;
}

// The job number is ignored: the phase is scripted per printer and applies to whichever job is
// asked about.
SpoolerJobPhase FakeSpooler::job_phase(const std::string& printer_name, int) {
    std::lock_guard lock(mutex_);
    return open(printer_name).job_phase;
}

}  // namespace vellora::platform
