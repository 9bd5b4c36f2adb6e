#pragma once

#include <cstddef>
#include <string>

#include "platform/windows/owned_handle.h"

namespace vellora::platform::installer_win32 {

// Whole-file reading and writing shared by the facilities that touch files
// (the file system, the root store's PEM, the download). They throw
// InstallerSystemError naming the path.
KernelHandle open_for_read(const std::string& path);
std::string read_all(const std::string& path);
// Creates or truncates the file.
KernelHandle open_for_write(const std::string& path);
void write_all(HANDLE file, const char* data, std::size_t size, const std::string& path);

}  // namespace vellora::platform::installer_win32
