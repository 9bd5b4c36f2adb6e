#include "platform/environment.h"

#include <windows.h>

#include <vector>

#include "platform/windows/wide_string.h"

namespace vellora::platform {

std::optional<std::string> get_environment_variable(const std::string& name) {
    const std::wstring wide_name = widen(name);
    DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::vector<wchar_t> buffer(size);
    DWORD written = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), size);
    if (written == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return narrow(std::wstring(buffer.data(), written));
}

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    const std::wstring wide_name = widen(name);
    if (value) {
        SetEnvironmentVariableW(wide_name.c_str(), widen(*value).c_str());
    } else {
        SetEnvironmentVariableW(wide_name.c_str(), nullptr);
    }
}

std::string executable_directory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return ".";
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            auto slash = path.find_last_of(L"\\/");
            return narrow(slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace vellora::platform
