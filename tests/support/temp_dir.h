#pragma once

#include <filesystem>
#include <string>

namespace vellora::testing {

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "vellora-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vellora::testing
