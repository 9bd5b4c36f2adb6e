#pragma once

#include <cstdint>
#include <string>

#include "platform/installer_system/error.h"

namespace vellora::platform {

// The file system, with Windows paths in UTF-8. Every call that can fail
// throws InstallerSystemError unless it says otherwise.
class Files {
public:
    virtual ~Files() = default;

    // Never throw.
    virtual bool exists(const std::string& path) = 0;
    virtual bool is_directory(const std::string& path) = 0;

    virtual std::string read_file(const std::string& path) = 0;
    virtual void write_file(const std::string& path, const std::string& bytes) = 0;
    virtual void append_file(const std::string& path, const std::string& bytes) = 0;
    virtual std::uint64_t file_size(const std::string& path) = 0;
    // Lower-case hexadecimal SHA-256 of a file.
    virtual std::string sha256_file(const std::string& path) = 0;
    // The 8.3 form, or an empty text when the system gives none. Never throws.
    virtual std::string short_path_name(const std::string& path) = 0;

    // Copies one file over any existing one, keeping its timestamps.
    virtual void copy_file(const std::string& from, const std::string& to) = 0;
    // Renames a file or folder within its volume; the target must not exist.
    virtual void move_file(const std::string& from, const std::string& to) = 0;
    virtual void remove_file(const std::string& path) = 0;
    virtual void remove_tree(const std::string& path) = 0;
    // With missing parents. exist_ok false: an existing folder is an error.
    virtual void create_directories(const std::string& path, bool exist_ok) = 0;
};

}  // namespace vellora::platform
