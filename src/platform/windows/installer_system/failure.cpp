#include "platform/windows/installer_system/failure.h"

#include "platform/installer_system/error.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform::installer_win32 {

std::string error_text(DWORD code) {
    OwnedHandle<wchar_t*, &LocalFree> buffer;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.out()), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer.get(), n) : std::wstring();
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text.empty() ? "erreur " + std::to_string(code) : narrow(text);
}

void fail(DWORD code, const std::string& path) {
    std::string text = "[WinError " + std::to_string(code) + "] " + error_text(code);
    if (!path.empty()) text += ": '" + path + "'";
    throw InstallerSystemError(text);
}

void fail_hresult(const std::string& what, HRESULT hr) {
    throw InstallerSystemError(what + " : " + error_text(static_cast<DWORD>(hr)));
}

}  // namespace vellora::platform::installer_win32
