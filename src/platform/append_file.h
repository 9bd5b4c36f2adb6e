#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vellora::platform {

// A file opened for appending (created when absent), which other processes
// may append to as well. Closed when the object goes.
class AppendFile {
public:
    explicit AppendFile(const std::filesystem::path& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool is_open() const;

    // Appends the bytes whole or not at all: when the system takes only part
    // of them (disk full, file size limit), that part is cut off again.
    // False when the bytes are not in the file. Never throws.
    bool append_whole(std::string_view bytes) noexcept;

private:
    std::intptr_t handle_;
};

}  // namespace vellora::platform
