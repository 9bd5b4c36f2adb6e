#include "platform/console.h"

namespace vellora::platform {

// Linux terminals take UTF-8 as they are.
void enable_utf8_console() noexcept {}

}  // namespace vellora::platform

#include <fcntl.h>

#include <cstdio>

namespace vellora::platform {

bool has_standard_output() noexcept { return fcntl(1, F_GETFD) != -1; }

void write_standard_output_line(std::string_view utf8) noexcept {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

const char* platform_identifier() noexcept { return "linux"; }

}  // namespace vellora::platform
