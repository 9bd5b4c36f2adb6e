// The spooler: the job is kept and submitted as one RAW document when the
// link closes. Nothing comes back on this link; the spooler's own view of
// the printer is read apart.
#include <thread>

#include "device/print_transports.h"
#include "device/printer_link.h"
#include "platform/spooler.h"

namespace vellora {

namespace {

class SpoolerLink final : public PrinterLink {
public:
    explicit SpoolerLink(std::string printer_name) : printer_name_(std::move(printer_name)) {}

    void open() override {}
    void send(std::string_view bytes) override { job_.append(bytes); }
    std::string read(std::size_t, LinkClock::time_point) override { return {}; }
    bool two_way() const override { return false; }
    void close() override {
        job_id_ = platform::spooler().submit_raw_document(printer_name_, SPOOLER_DOCUMENT_NAME, job_);
        job_.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    std::optional<int> job_id() const override { return job_id_; }

private:
    std::string printer_name_;
    Bytes job_;
    std::optional<int> job_id_;
};

}  // namespace

std::unique_ptr<PrinterLink> make_spooler_link(const PrintTarget& target) {
    return std::make_unique<SpoolerLink>(target.address);
}

}  // namespace vellora
