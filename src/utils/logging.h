#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellora {

enum class LogLevel { debug = 10, info = 20, warning = 30, error = 40, critical = 50 };

std::string_view log_level_name(LogLevel level);

// "YYYY-MM-DD HH:MM:SS,mmm - LEVEL - message", local time.
std::string format_log_line(std::chrono::system_clock::time_point when, LogLevel level, std::string_view message);

// A handler receives each formatted line (without its line feed) and writes it
// somewhere. It must not throw; a handler that fails simply loses the line.
using LogHandler = std::function<void(std::string_view line)>;

// Handlers that write each line whole, from any thread.
LogHandler make_console_handler();
// How large the log may grow: a file past `file_bytes` is renamed
// "{name}.N.log" (N from 1) and a new one started under its name; then the
// oldest "stampelo_" files of the folder are removed until all of them take
// at most `folder_bytes`.
struct LogFileLimits {
    std::uintmax_t file_bytes = std::uintmax_t{20} << 20;
    std::uintmax_t folder_bytes = std::uintmax_t{200} << 20;
};

// Opens the file for appending in UTF-8; returns nothing when it cannot be
// opened. Each line is written whole or not at all; after a failed write the
// file is opened again for the next line.
LogHandler make_file_handler(const std::string& utf8_path, LogFileLimits limits = {});

// The root of the logging facility: every logger's records reach these
// handlers. Threshold INFO: debug records are dropped.
void configure_root_logging(std::vector<LogHandler> handlers);
// Extra handlers beside the configured ones (tests capture lines this way).
int add_log_handler(LogHandler handler);
void remove_log_handler(int id);

// Counts the warnings and errors logged on this thread while it lives; while
// muted, they are counted but not written. A loop over the many parts of one
// request logs its first fault whole and the rest as one summary line.
class ThreadLogTally {
public:
    ThreadLogTally();
    ~ThreadLogTally();
    ThreadLogTally(const ThreadLogTally&) = delete;
    ThreadLogTally& operator=(const ThreadLogTally&) = delete;

    std::size_t faults() const { return faults_; }
    void mute(bool on) { muted_ = on; }

private:
    friend class Logger;
    ThreadLogTally* previous_;
    std::size_t faults_ = 0;
    bool muted_ = false;
};

class Logger {
public:
    explicit Logger(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    void log(LogLevel level, std::string_view message) const;
    void debug(std::string_view message) const { log(LogLevel::debug, message); }
    void info(std::string_view message) const { log(LogLevel::info, message); }
    void warning(std::string_view message) const { log(LogLevel::warning, message); }
    void error(std::string_view message) const { log(LogLevel::error, message); }
    void critical(std::string_view message) const { log(LogLevel::critical, message); }

private:
    std::string name_;
};

}  // namespace vellora
