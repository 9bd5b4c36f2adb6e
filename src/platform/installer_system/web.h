#pragma once

#include <string>

#include "platform/installer_system/error.h"

namespace vellora::platform {

// HTTP as the installer needs it: asking this machine's API whether it
// answers, and fetching a tool.
class Web {
public:
    virtual ~Web() = default;

    // GET of an http or https address of this machine, the certificate not
    // checked (only whether the API answers): the status code, or 0 when
    // nothing answered within timeout_seconds. Never throws.
    virtual int get_status(const std::string& url, int timeout_seconds) = 0;
    // HTTPS download of url into the file at path; nothing is left there on
    // failure. Throws InstallerSystemError.
    virtual void download(const std::string& url, const std::string& path) = 0;
};

}  // namespace vellora::platform
