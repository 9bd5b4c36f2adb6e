#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

// std::filesystem::path keeps its native form (UTF-16 on Windows); these two
// convert at the boundary so the rest of the program only sees UTF-8.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

// True for a path that names another computer or a device namespace rather
// than a local file: two separators at the start (\\host\share, //host/share,
// \\?\ and \\.\ included) or the \??\ prefix. Such a path given in a request
// would make the service (LocalSystem on Windows) authenticate to a remote
// server, so it is refused on every system.
bool is_network_or_device_path(std::string_view utf8_path);

// The machine-wide data folder: PROGRAMDATA (Windows default C:\ProgramData,
// Linux default /var/lib) + "Vellora".
std::filesystem::path resolve_data_dir();

// Log folders to try, in order: the data folder's logs, then LOCALAPPDATA's,
// then TEMP's. An unset variable falls back to a platform default, or to the
// relative path Vellora/logs under the working directory.
std::vector<std::filesystem::path> log_dir_candidates(const std::filesystem::path& data_log_dir);

}  // namespace vellora
