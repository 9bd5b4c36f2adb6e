#pragma once

#include <stdexcept>

namespace vellora::platform {

// A system call of the installer that failed; what() is the reason as the
// installer logs it.
class InstallerSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vellora::platform
