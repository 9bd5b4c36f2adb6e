#include "utils/logging.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/append_file.h"
#include "platform/console.h"
#include "platform/local_time.h"
#include "utils/log_text.h"
#include "utils/paths.h"

namespace vellora {

namespace {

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

}  // namespace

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

std::string format_log_line(std::chrono::system_clock::time_point when, LogLevel level,
                            std::string_view message) {
    using namespace std::chrono;
    const auto since_epoch = when.time_since_epoch();
    const auto secs = duration_cast<seconds>(since_epoch);
    auto millis = duration_cast<milliseconds>(since_epoch - secs).count();
    if (millis < 0) millis += 1000;  // moments before 1970 round towards the past
    const std::tm tm = platform::local_time(static_cast<std::time_t>(secs.count()));

    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d,%03d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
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

// The daily log file. A failed write (disk full, file size limit) loses that
// line only: the file is opened again for the next one, so a service that
// runs for weeks never stops logging after one bad moment.
class FileSink {
public:
    explicit FileSink(std::filesystem::path path) : path_(std::move(path)), file_(open()) {}

    bool is_open() const { return file_ != nullptr; }

    void write(std::string_view line) {
        std::lock_guard lock(mutex_);
        if (!file_) file_ = open();
        if (!file_) return;
        buffer_.assign(line);
        buffer_ += '\n';
        if (!file_->append_whole(buffer_)) file_.reset();
    }

private:
    std::unique_ptr<platform::AppendFile> open() const {
        auto file = std::make_unique<platform::AppendFile>(path_);
        return file->is_open() ? std::move(file) : nullptr;
    }

    std::filesystem::path path_;
    std::mutex mutex_;
    std::unique_ptr<platform::AppendFile> file_;
    std::string buffer_;
};

}  // namespace

LogHandler make_file_handler(const std::string& utf8_path) {
    auto sink = std::make_shared<FileSink>(path_from_utf8(utf8_path));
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
    // Messages carry request values (paths, addresses, texts): one entry stays one line.
    const std::string line = format_log_line(std::chrono::system_clock::now(), level, log_text(message));
    Root& r = root();
    std::lock_guard lock(r.mutex);
    for (const auto& h : r.handlers) h(line);
    for (const auto& [id, h] : r.extra) h(line);
}

}  // namespace vellora
