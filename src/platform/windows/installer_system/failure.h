#pragma once

#include <windows.h>

#include <string>

namespace vellora::platform::installer_win32 {

// The system's text for an error code, or "erreur N" when it has none.
std::string error_text(DWORD code);

// Throws "[WinError 32] <message>: '<path>'", the form the steps log.
[[noreturn]] void fail(DWORD code, const std::string& path = {});
// Throws "<what> : <message>".
[[noreturn]] void fail_hresult(const std::string& what, HRESULT hr);

}  // namespace vellora::platform::installer_win32
