/*
 * Keeps a list of scripted ports and a log of the jobs written to them, all under one mutex. Jobs
 * are accepted only for devices added with add_port and not marked by fail_device. The
 * availability flag is merely reported: enumerate and write_job do not consult it.
 */
#include "platform/fake/serial_port_fake.h"

#include <algorithm>

namespace vellora::platform {

void FakeSerialPorts::add_port(SerialPortInfo port) {
    std::lock_guard lock(mutex_);
    ports_.push_back(std::move(port));
}

void FakeSerialPorts::set_available(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void FakeSerialPorts::fail_enumeration(std::string reason) {
    std::lock_guard lock(mutex_);
    enumeration_failure_ = std::move(reason);
}

void FakeSerialPorts::fail_device(const std::string& device) {
    std::lock_guard lock(mutex_);
    failing_.insert(device);
}

std::vector<FakeSerialPorts::Write> FakeSerialPorts::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

bool FakeSerialPorts::available() const {
    std::lock_guard lock(mutex_);
    return available_;
}

std::vector<SerialPortInfo> FakeSerialPorts::enumerate() {
    std::lock_guard lock(mutex_);
    if (enumeration_failure_) throw SerialError(*enumeration_failure_);
    return ports_;
}

void FakeSerialPorts::write_job(const std::string& device, std::string_view data, int baudrate,
                                std::chrono::milliseconds read_timeout) {
    std::lock_guard lock(mutex_);
    // Unknown and failing devices raise the same error, and it comes before the job is logged, so
    // writes() holds successful jobs only.
    const bool known = std::any_of(ports_.begin(), ports_.end(), [&](const auto& p) { return p.device == device; });
    if (!known || failing_.count(device)) {
        throw SerialError("ouverture de " + device + ": le port est introuvable ou déjà utilisé");
    }
    writes_.push_back({device, std::string(data), baudrate, read_timeout});
}

}  // namespace vellora::platform
