#pragma once

// The logs page without any toolkit: the newest daily log, whole.

#include <filesystem>
#include <optional>
#include <string>

namespace vellora::gui {

// The newest "stampelo_" file of the folder (names sorted descending), or nothing.
std::optional<std::filesystem::path> newest_log_file(const std::filesystem::path& log_dir);

// The text the logs page appends: the newest log whole (a byte that is not
// UTF-8 shown as U+FFFD), or the message that says why there is none.
std::string load_logs(const std::filesystem::path& log_dir);

}  // namespace vellora::gui
