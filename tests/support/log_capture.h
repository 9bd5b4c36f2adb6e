#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace vellora::testing {

// Collects the log lines written while it lives, without their time stamps
// ("INFO - message").
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // True when some line is exactly "LEVEL - message".
    bool has(const std::string& level, const std::string& message) const;
    // Lines whose message contains the fragment.
    int count_containing(const std::string& fragment) const;

private:
    int id_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace vellora::testing
