#include "utils/paths.h"

#include <optional>

#include "platform/environment.h"

namespace vellora {

namespace fs = std::filesystem;

fs::path path_from_utf8(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string path_to_utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool is_network_or_device_path(std::string_view utf8_path) {
    // Windows reads / and \ alike.
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (utf8_path.size() >= 2 && separator(utf8_path[0]) && separator(utf8_path[1])) return true;
    return utf8_path.size() >= 4 && separator(utf8_path[0]) && utf8_path.substr(1, 2) == "??" &&
           separator(utf8_path[3]);
}

namespace {

std::optional<fs::path> env_path(const char* name) {
    auto value = platform::get_environment_variable(name);
    if (!value || value->empty()) return std::nullopt;
    return path_from_utf8(*value);
}

#ifdef _WIN32
constexpr const char* kDefaultProgramData = "C:\\ProgramData";
#else
constexpr const char* kDefaultProgramData = "/var/lib";
#endif

// Where LOCALAPPDATA and TEMP point when they are unset. Windows always sets
// them; on Linux the closest counterparts are the user's data folder and /tmp.
std::optional<fs::path> local_app_data() {
    if (auto p = env_path("LOCALAPPDATA")) return p;
#ifndef _WIN32
    if (auto p = env_path("XDG_DATA_HOME")) return p;
    if (auto home = env_path("HOME")) return *home / ".local" / "share";
#endif
    return std::nullopt;
}

std::optional<fs::path> temp_dir() {
    if (auto p = env_path("TEMP")) return p;
#ifndef _WIN32
    if (auto p = env_path("TMPDIR")) return p;
    return fs::path("/tmp");
#else
    return std::nullopt;
#endif
}

}  // namespace

fs::path resolve_data_dir() {
    fs::path root = env_path("PROGRAMDATA").value_or(fs::path(kDefaultProgramData));
    return root / "Vellora";
}

std::vector<fs::path> log_dir_candidates(const fs::path& data_log_dir) {
    const fs::path relative = fs::path("Vellora") / "logs";
    std::vector<fs::path> out;
    out.push_back(data_log_dir);
    auto local = local_app_data();
    // A relative result depends on the working directory at the time of use.
    out.push_back(local ? *local / "Vellora" / "logs" : relative);
    auto temp = temp_dir();
    out.push_back(temp ? *temp / "Vellora" / "logs" : relative);
    return out;
}

}  // namespace vellora
