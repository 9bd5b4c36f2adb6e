#include "platform/append_file.h"

#include <windows.h>

namespace vellora::platform {

namespace {

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// No FILE_SHARE_DELETE: a file deleted while open stays listed until it is
// closed, and deleting its folder then never ends (seen under Wine). A full
// log file that the other program holds open is therefore not renamed; the
// lines go to the next numbered file instead.
AppendFile::AppendFile(const std::filesystem::path& path)
    : handle_(
          reinterpret_cast<std::intptr_t>(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

AppendFile::~AppendFile() {
    if (is_open()) CloseHandle(handle_of(handle_));
}

bool AppendFile::is_open() const { return handle_of(handle_) != INVALID_HANDLE_VALUE; }

bool AppendFile::append_whole(std::string_view bytes) noexcept {
    if (!is_open()) return false;
    const HANDLE file = handle_of(handle_);
    // The end is sought before each write, as the C runtime's append mode does.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &start, FILE_END)) return false;
    DWORD written = 0;
    if (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size())
        return true;
    if (written > 0 && SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    return false;
}

}  // namespace vellora::platform
