#include "platform/console.h"

#include <windows.h>

namespace vellora::platform {

// Same effect as "chcp 65001", without starting a command shell.
void enable_utf8_console() noexcept {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

}  // namespace vellora::platform

namespace vellora::platform {

bool has_standard_output() noexcept {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

const char* platform_identifier() noexcept { return "win32"; }

}  // namespace vellora::platform
