#include "platform/fake/installer_system_fake.h"

namespace vellora::platform {

FakeServices::FakeServices(FakeCallLog& log) : log_(log) {}

void FakeServices::fail_config(std::string reason) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(reason);
}

void FakeServices::reconfigure(const std::string& name, const std::string& image_path,
                               const std::string& display_name) {
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) throw InstallerSystemError(failure_);
    log_.record("service config " + name + " image=" + image_path + " display=" + display_name);
}

}  // namespace vellora::platform
