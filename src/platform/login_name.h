#pragma once

#include <optional>
#include <string>

namespace vellora::platform {

// The login name of the user who runs the program, as UTF-8, or nothing when
// it cannot be determined. Windows: GetUserNameW. Linux: the password
// database entry of the effective user, then USER.
std::optional<std::string> login_name();

}  // namespace vellora::platform
