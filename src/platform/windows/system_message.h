#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/wide_string.h"

namespace vellora::platform {

// The system's own text for an error code, in the user's language, with the
// code itself so a support call can look it up.
inline std::string system_message(DWORD code) {
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : std::wstring();
    if (text) LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
    std::string out = "(";
    out += std::to_string(code);
    out += ", '";
    out += narrow(message);
    out += "')";
    return out;
}

}  // namespace vellora::platform
