/*
 * Appends blocks of bytes to a file and cuts a block that fails partway back off, so no fragment
 * of it stays behind. The constructor opens or creates the file, append_whole reuses that
 * descriptor for each block, and a failed open shows only as a negative handle, on which every
 * append returns false.
 */
#include "platform/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vellora::platform {

AppendFile::AppendFile(const std::filesystem::path& path)
    : handle_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)) {}

AppendFile::~AppendFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool AppendFile::is_open() const { return handle_ >= 0; }

bool AppendFile::append_whole(std::string_view bytes) noexcept {
    if (handle_ < 0) return false;
    const int fd = static_cast<int>(handle_);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // O_APPEND leaves the offset at the end of what was written.
            if (written > 0) {
                // With 30 of 100 bytes written and the offset now at 530, the file is cut back to
                // 500.
                const off_t end = ::lseek(fd, 0, SEEK_CUR);
                if (end >= static_cast<off_t>(written)) (void)::ftruncate(fd, end - static_cast<off_t>(written));
            }
            return false;
        }
    }
    return true;
}

}  // namespace vellora::platform
