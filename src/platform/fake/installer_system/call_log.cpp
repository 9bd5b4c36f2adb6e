#include "platform/fake/installer_system_fake.h"

namespace vellora::platform {

void FakeCallLog::record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<std::string> FakeCallLog::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> FakeCallLog::calls_starting_with(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& call : calls_)
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

}  // namespace vellora::platform
