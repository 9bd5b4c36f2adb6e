#include "platform/login_name.h"

#include "platform/windows/wide_string.h"

namespace vellora::platform {

std::optional<std::string> login_name() {
    wchar_t name[257];  // UNLEN + 1
    DWORD size = sizeof(name) / sizeof(name[0]);
    if (!GetUserNameW(name, &size) || size <= 1) return std::nullopt;
    return narrow(std::wstring_view(name, size - 1));  // size counts the final null
}

}  // namespace vellora::platform
