/*
 * Reads and sets environment variables and finds the program's folder and the machine's name,
 * taking and giving UTF-8 while Windows is called in UTF-16. The readers start with a modest
 * buffer and enlarge it when the system says it is too small. The functions share no state of
 * their own.
 */
#include "platform/environment.h"

#include <windows.h>

#include <vector>

#include "platform/windows/wide_string.h"

namespace vellora::platform {

std::optional<std::string> get_environment_variable(const std::string& name) {
    const std::wstring wide_name = widen(name);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // A variable that exists but is empty also gives 0. Clearing the last error first keeps an
        // old code from being taken for "not found".
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // Too small (the value may also have grown since the last call): n is the size needed.
        if (n >= buffer.size()) {
            buffer.resize(n);
            continue;
        }
        return narrow(std::wstring_view(buffer.data(), n));
    }
}

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    const std::wstring wide_name = widen(name);
    if (value) {
        SetEnvironmentVariableW(wide_name.c_str(), widen(*value).c_str());
    } else {
        // A null value removes the variable.
        SetEnvironmentVariableW(wide_name.c_str(), nullptr);
    }
}

std::string executable_directory() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return ".";
        // A cut path fills the whole buffer and its needed size is not told, so the buffer is
        // doubled until some room is left.
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            auto slash = path.find_last_of(L"\\/");
            return narrow(slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string host_name() {
    std::vector<wchar_t> buffer(256);
    auto size = static_cast<DWORD>(buffer.size());
    if (!GetComputerNameExW(ComputerNameDnsHostname, buffer.data(), &size)) {
        if (GetLastError() != ERROR_MORE_DATA) return {};
        // On failure size holds the length needed with the terminating zero; on success it leaves
        // the zero out, so it is used directly below.
        buffer.resize(size);
        if (!GetComputerNameExW(ComputerNameDnsHostname, buffer.data(), &size)) return {};
    }
    return narrow(std::wstring_view(buffer.data(), size));
}

}  // namespace vellora::platform
