#include "platform/console.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/wide_string.h"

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

namespace {

// Writes all of the text, in as many calls as the handle takes.
template <typename Char, typename Write>
void write_all(std::basic_string_view<Char> text, Write write) {
    while (!text.empty()) {
        DWORD n = 0;
        if (!write(text.data(), static_cast<DWORD>(text.size()), &n) || n == 0) return;
        text.remove_prefix(n);
    }
}

}  // namespace

void write_standard_output_line(std::string_view utf8) noexcept {
    try {
        HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
        if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
        std::fflush(stdout);  // keeps the order of what others wrote through the C runtime
        DWORD mode = 0;
        if (GetConsoleMode(h, &mode)) {
            const std::wstring text = widen(utf8) + L"\r\n";
            write_all(std::wstring_view(text),
                      [h](const wchar_t* p, DWORD size, DWORD* n) { return WriteConsoleW(h, p, size, n, nullptr); });
        } else {  // a pipe or a file: the UTF-8 bytes as they are
            const std::string bytes = std::string(utf8) + "\r\n";
            write_all(std::string_view(bytes),
                      [h](const char* p, DWORD size, DWORD* n) { return WriteFile(h, p, size, n, nullptr); });
        }
    } catch (...) {
        // Out of memory: the console loses the line, the program goes on.
    }
}

const char* platform_identifier() noexcept { return "win32"; }

}  // namespace vellora::platform
