#include "utils/logging.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "base/text_excerpt.h"
#include "platform/append_file.h"
#include "platform/console.h"
#include "platform/local_time.h"
#include "utils/log_text.h"
#include "utils/paths.h"

namespace vellora {

namespace {

// A message holds at most a few values, each cut to MAX_SHOWN_CHARACTERS where it is written.
constexpr std::size_t MAX_LOG_MESSAGE_CHARACTERS = 2000;

struct Root {
    std::mutex mutex;
    std::vector<LogHandler> handlers;
    std::map<int, LogHandler> extra;
    int next_id = 1;
};

Root& root() {
    static Root instance;
    return instance;
}

thread_local ThreadLogTally* current_tally = nullptr;

}  // namespace

ThreadLogTally::ThreadLogTally() : previous_(current_tally) { current_tally = this; }
ThreadLogTally::~ThreadLogTally() { current_tally = previous_; }

std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "DEBUG";
        case LogLevel::info: return "INFO";
        case LogLevel::warning: return "WARNING";
        case LogLevel::error: return "ERROR";
        case LogLevel::critical: return "CRITICAL";
    }
    return "INFO";
}

std::string format_log_line(std::chrono::system_clock::time_point when, LogLevel level, std::string_view message) {
    using namespace std::chrono;
    const auto since_epoch = when.time_since_epoch();
    const auto secs = duration_cast<seconds>(since_epoch);
    auto millis = duration_cast<milliseconds>(since_epoch - secs).count();
    if (millis < 0) millis += 1000;  // moments before 1970 round towards the past
    const std::tm tm = platform::local_time(static_cast<std::time_t>(secs.count()));

    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d,%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    std::string line;
    line.reserve(40 + message.size());
    line += stamp;
    line += " - ";
    line += log_level_name(level);
    line += " - ";
    line += message;
    return line;
}

LogHandler make_console_handler() {
    // With no console (a Windows service), the line is dropped.
    return [](std::string_view line) { platform::write_standard_output_line(line); };
}

namespace {

namespace fs = std::filesystem;

std::uintmax_t size_or_zero(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Removes the oldest log files of the folder (never `keep`) until those left
// take at most `folder_bytes`.
void remove_oldest_logs(const fs::path& folder, const fs::path& keep, std::uintmax_t folder_bytes) {
    struct Entry {
        fs::file_time_type written;
        fs::path path;
        std::uintmax_t size;
    };
    std::vector<Entry> logs;
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = path_to_utf8(it->path().filename());
        if (!name.starts_with("stampelo_") || !name.ends_with(".log") || !it->is_regular_file(ec)) continue;
        Entry entry{it->last_write_time(ec), it->path(), size_or_zero(it->path())};
        total += entry.size;
        if (entry.path != keep) logs.push_back(std::move(entry));
    }
    std::sort(logs.begin(), logs.end(), [](const Entry& a, const Entry& b) { return a.written < b.written; });
    for (const Entry& entry : logs) {
        if (total <= folder_bytes) break;
        if (fs::remove(entry.path, ec)) total -= entry.size;
    }
}

// The daily log file. A failed write (disk full, file size limit) loses that
// line only: the file is opened again for the next one, so a service that
// runs for weeks never stops logging after one bad moment. Past its size
// bound the file is set aside under a numbered name and a new one begun.
class FileSink {
public:
    FileSink(fs::path path, LogFileLimits limits)
        : path_(std::move(path)), target_(path_), limits_(limits), file_(open()), size_(size_or_zero(target_)) {}

    bool is_open() const { return file_ != nullptr; }

    void write(std::string_view line) {
        std::lock_guard lock(mutex_);
        if (size_ > 0 && size_ + line.size() + 1 > limits_.file_bytes) rotate();
        if (!file_) file_ = open();
        if (!file_) return;
        buffer_.assign(line);
        buffer_ += '\n';
        if (file_->append_whole(buffer_)) {
            size_ += buffer_.size();
        } else {
            file_.reset();
        }
    }

private:
    std::unique_ptr<platform::AppendFile> open() const {
        auto file = std::make_unique<platform::AppendFile>(target_);
        return file->is_open() ? std::move(file) : nullptr;
    }

    // "stampelo_YYYYMMDD.N.log" with the first N not taken.
    fs::path numbered_path() const {
        const std::string stem = path_to_utf8(path_.stem());
        for (int n = 1;; ++n) {
            fs::path candidate = path_.parent_path() / path_from_utf8(stem + "." + std::to_string(n) + ".log");
            std::error_code ec;
            if (!fs::exists(candidate, ec) && !ec) return candidate;
            if (n > 100000) return candidate;  // a folder full of them: reuse the last
        }
    }

    void rotate() {
        file_.reset();
        const fs::path numbered = numbered_path();
        std::error_code ec;
        // The file keeps its daily name, where readers look for today's log;
        // when another process holds it and it cannot be renamed, the lines
        // go to the numbered file instead.
        if (target_ == path_) fs::rename(path_, numbered, ec);
        target_ = target_ == path_ && !ec ? path_ : numbered;
        file_ = open();
        size_ = size_or_zero(target_);
        remove_oldest_logs(path_.parent_path(), target_, limits_.folder_bytes);
    }

    const fs::path path_;
    fs::path target_;
    const LogFileLimits limits_;
    std::mutex mutex_;
    std::unique_ptr<platform::AppendFile> file_;
    std::uintmax_t size_;
    std::string buffer_;
};

}  // namespace

LogHandler make_file_handler(const std::string& utf8_path, LogFileLimits limits) {
    const fs::path path = path_from_utf8(utf8_path);
    auto sink = std::make_shared<FileSink>(path, limits);
    remove_oldest_logs(path.parent_path(), path, limits.folder_bytes);
    if (!sink->is_open()) return nullptr;
    return [sink](std::string_view line) { sink->write(line); };
}

void configure_root_logging(std::vector<LogHandler> handlers) {
    Root& r = root();
    std::lock_guard lock(r.mutex);
    r.handlers.clear();
    for (auto& h : handlers) {
        if (h) r.handlers.push_back(std::move(h));
    }
}

int add_log_handler(LogHandler handler) {
    Root& r = root();
    std::lock_guard lock(r.mutex);
    const int id = r.next_id++;
    r.extra.emplace(id, std::move(handler));
    return id;
}

void remove_log_handler(int id) {
    Root& r = root();
    std::lock_guard lock(r.mutex);
    r.extra.erase(id);
}

void Logger::log(LogLevel level, std::string_view message) const {
    if (level < LogLevel::info) return;
    if (level >= LogLevel::warning && current_tally) {
        ++current_tally->faults_;
        if (current_tally->muted_) return;
    }
    // Messages carry request values (paths, addresses, texts): one entry stays
    // one line, and one whose values were not cut where it was written is cut here.
    const std::string line = format_log_line(std::chrono::system_clock::now(), level,
                                             log_text(excerpt(message, MAX_LOG_MESSAGE_CHARACTERS)));
    Root& r = root();
    std::lock_guard lock(r.mutex);
    for (const auto& h : r.handlers) h(line);
    for (const auto& [id, h] : r.extra) h(line);
}

}  // namespace vellora
