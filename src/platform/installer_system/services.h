#pragma once

#include <string>

#include "platform/installer_system/error.h"

namespace vellora::platform {

// The service manager, where the steps call it directly; creating, starting
// and querying go through sc, as an administrator would type them.
class Services {
public:
    virtual ~Services() = default;

    // Changes an existing own-process service in place (ChangeServiceConfigW):
    // image path, display name, automatic start, LocalSystem. Throws
    // InstallerSystemError.
    virtual void reconfigure(const std::string& name, const std::string& image_path,
                             const std::string& display_name) = 0;
};

}  // namespace vellora::platform
