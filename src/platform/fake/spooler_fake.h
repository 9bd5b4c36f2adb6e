#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace vellora::platform {

// An in-memory spooler for tests: scripted printers and failures, and a
// record of every RAW document it took. Safe to use from several threads.
class FakeSpooler final : public Spooler {
public:
    struct Printer {
        std::string name;
        std::string description;
        std::string port;
        std::string driver;
        std::vector<PaperSize> paper_sizes;
        bool details_fail = false;                             // GetPrinter fails for this one
        bool paper_sizes_fail = false;                         // DeviceCapabilities fails
        bool print_fails = false;                              // StartDocPrinter fails
        SpoolerQueueState queue{};                             // what the queue reports (unknown by default)
        SpoolerJobPhase job_phase = SpoolerJobPhase::unknown;  // where every job of it stands
    };
    struct Job {
        std::string printer_name;
        std::string document_name;
        std::string data;
    };

    void add_printer(Printer printer);
    // Nothing means the default cannot be read.
    void set_default_printer(std::optional<std::string> name);
    // Makes the enumeration itself fail with this text.
    void fail_enumeration(std::string reason);
    std::vector<Job> jobs() const;
    // How many printer handles were opened (each is released before the call returns).
    int opened_handles() const;

    std::vector<SpoolerPrinter> enumerate_printers() override;
    std::string default_printer_name() override;
    SpoolerPrinterDetails printer_details(const std::string& printer_name) override;
    std::vector<PaperSize> paper_sizes(const std::string& printer_name, const std::string& port_name) override;
    void print_raw_document(const std::string& printer_name, const std::string& document_name,
                            std::string_view data) override;
    // Jobs are numbered from 1 in the order taken.
    std::optional<int> submit_raw_document(const std::string& printer_name, const std::string& document_name,
                                           std::string_view data) override;
    SpoolerQueueState queue_state(const std::string& printer_name) override;
    SpoolerJobPhase job_phase(const std::string& printer_name, int job_id) override;

private:
    const Printer& open(const std::string& printer_name);  // caller holds the lock

    mutable std::mutex mutex_;
    std::vector<Printer> printers_;
    std::optional<std::string> default_;
    std::optional<std::string> enumeration_failure_;
    std::vector<Job> jobs_;
    int opened_ = 0;
};

}  // namespace vellora::platform
