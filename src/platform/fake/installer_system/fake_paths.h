#pragma once

#include <string>

// Windows paths as the installer doubles compare them: backslashes, no
// normalising of case.
namespace vellora::platform::fake_paths {

inline std::string parent_of(const std::string& path) {
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// path lies below folder (a registry key below a key, too).
inline bool is_inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

inline bool is_drive(const std::string& path) { return path.size() == 2 && path[1] == ':'; }

inline const char* const PUBLIC_DESKTOP = "C:\\Users\\Public\\Desktop";

}  // namespace vellora::platform::fake_paths
