#include "support/log_capture.h"

#include <algorithm>

#include "utils/logging.h"

namespace vellora::testing {

LogCapture::LogCapture() {
    id_ = add_log_handler([this](std::string_view line) {
        // Drop "YYYY-MM-DD HH:MM:SS,mmm - ".
        std::string_view rest = line.size() > 26 ? line.substr(26) : line;
        std::lock_guard lock(mutex_);
        lines_.emplace_back(rest);
    });
}

LogCapture::~LogCapture() { remove_log_handler(id_); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::has(const std::string& level, const std::string& message) const {
    const std::string wanted = level + " - " + message;
    std::lock_guard lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), wanted) != lines_.end();
}

int LogCapture::count_containing(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const std::string& l) { return l.find(fragment) != std::string::npos; }));
}

}  // namespace vellora::testing
