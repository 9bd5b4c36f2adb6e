#include "platform/fake/installer_system_fake.h"

namespace vellora::platform {

FakeCertificates::FakeCertificates(FakeCallLog& log, FakeFiles& files) : log_(log), files_(files) {}

void FakeCertificates::fail_store(std::string reason) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(reason);
}

std::set<std::string> FakeCertificates::roots() const {
    std::lock_guard lock(mutex_);
    return roots_;
}

std::string FakeCertificates::add_machine_root(const std::string& pem_path) {
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) throw InstallerSystemError(failure_);
    const std::string thumbprint = "sha1:" + files_.read_file(pem_path);
    roots_.insert(thumbprint);
    log_.record("root add " + pem_path);
    return thumbprint;
}

void FakeCertificates::remove_machine_root(const std::string& thumbprint) {
    std::lock_guard lock(mutex_);
    roots_.erase(thumbprint);
    log_.record("root delete " + thumbprint);
}

}  // namespace vellora::platform
