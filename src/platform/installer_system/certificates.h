#pragma once

#include <string>

#include "platform/installer_system/error.h"

namespace vellora::platform {

// The machine's trusted roots (LocalMachine Root), which every user's
// browsers trust.
class Certificates {
public:
    virtual ~Certificates() = default;

    // Adds a PEM certificate and gives its SHA-1 thumbprint in lower-case
    // hexadecimal. Throws InstallerSystemError.
    virtual std::string add_machine_root(const std::string& pem_path) = 0;
    // A thumbprint that is not in the store is no error.
    virtual void remove_machine_root(const std::string& thumbprint) = 0;
};

}  // namespace vellora::platform
