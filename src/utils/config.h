#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "utils/log.h"

namespace vellora {

inline constexpr int PORT = 5789;
inline constexpr std::string_view HOST = "0.0.0.0";
inline constexpr std::string_view APP_NAME = "Stampelo";
inline constexpr std::string_view VERSION = "1.0.0";

// Folders and files fixed when the settings module sets itself up.
struct SettingsPaths {
    std::filesystem::path data_dir;     // _DATA_DIR
    std::filesystem::path config_file;  // CONFIG_FILE
    std::filesystem::path log_dir;      // _LOG_DIR
};

// The settings module sets itself up on first use of any of these: it fixes
// the paths, creates the data folder, seeds the map and opens the log. When
// the data folder cannot be created, config() and settings_paths() throw.
const SettingsPaths& settings_paths();
Json& config();

// The table of defaults, in the order the settings file lists them.
Json default_config();

void load_config();
void migrate_config_if_needed();
void validate_config();

// Why the settings file existed but could not be read the last time
// load_config ran (unreadable, not JSON, not an object), or nothing. The map
// then holds defaults, so the file is never written over with them.
std::optional<std::string> config_load_error();

struct SaveResult {
    bool saved = false;
    std::string error;  // French, for the user, when not saved
};
// Re-reads the settings file and sets in it only the members of `changes`
// (key -> value); every other key of the file stays as it is there, keys this
// program does not know included. The file is replaced atomically; with no
// file yet, the whole map is written. Refused, with the file untouched, while
// the file cannot be read. Does not change the map: the caller applies
// `changes` to it once they are saved, so the map shows what is on disk.
SaveResult save_config_changes(const Json& changes);
// The whole map, the same way; also refused after a failed load_config.
bool save_config();

// The settings file text: four-space indent, ": ", UTF-8 unescaped, no final line feed.
std::string dump_settings(const Json& settings);

// Readers that tolerate a value of the wrong type (the file is hand-editable),
// of a given settings map and of config().
std::optional<std::int64_t> setting_integer(const Json& settings, std::string_view key);
std::string setting_text(const Json& settings, std::string_view key, std::string_view fallback);
// The value as stored, of any type, or the fallback when the key is absent.
Json setting_value(const Json& settings, std::string_view key, Json fallback);
std::optional<std::int64_t> config_integer(std::string_view key);
std::string config_text(std::string_view key, std::string_view fallback);
// Truthiness: absent gives the fallback; null, false, 0, "" and empty lists are false.
bool config_flag(std::string_view key, bool fallback);

// Log folder choice: the first candidate in which a probe file can be created
// and deleted, or nothing.
std::optional<std::filesystem::path> _resolve_log_dir();
std::optional<std::filesystem::path> _resolve_log_dir(const std::vector<std::filesystem::path>& candidates);

// "stampelo_YYYYMMDD.log" for the given local date.
std::string log_file_name(std::chrono::system_clock::time_point day);

// Installs the console and daily-file handlers and returns the "Stampelo" logger.
const Logger& setup_logging();
// The daily log file that the last setup_logging opened (named by the date it
// ran), or nothing when no log folder was writable.
std::optional<std::filesystem::path> log_file_path();

}  // namespace vellora
