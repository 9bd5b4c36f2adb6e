#include "platform/console.h"

namespace vellora::platform {

// Linux terminals take UTF-8 as they are.
void enable_utf8_console() noexcept {}

}  // namespace vellora::platform

#include <fcntl.h>

namespace vellora::platform {

bool has_standard_output() noexcept { return fcntl(1, F_GETFD) != -1; }

const char* platform_identifier() noexcept { return "linux"; }

}  // namespace vellora::platform
