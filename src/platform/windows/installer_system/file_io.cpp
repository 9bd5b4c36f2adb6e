#include "platform/windows/installer_system/file_io.h"

#include <algorithm>

#include "platform/windows/installer_system/failure.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform::installer_win32 {

KernelHandle open_for_read(const std::string& path) {
    KernelHandle file(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) fail(GetLastError(), path);
    return file;
}

std::string read_all(const std::string& path) {
    KernelHandle file = open_for_read(path);
    std::string out;
    char buffer[1 << 14];
    DWORD n = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    return out;
}

KernelHandle open_for_write(const std::string& path) {
    KernelHandle file(
        CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) fail(GetLastError(), path);
    return file;
}

void write_all(HANDLE file, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        if (!WriteFile(file, data, chunk, &written, nullptr)) fail(GetLastError(), path);
        data += written;
        size -= written;
    }
}

}  // namespace vellora::platform::installer_win32
