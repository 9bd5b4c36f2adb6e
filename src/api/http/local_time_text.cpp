#include "api/http/local_time_text.h"

#include <cstdio>

#include "platform/local_time.h"

namespace vellora {

std::string local_time_text(std::chrono::system_clock::time_point when) {
    const std::tm tm = platform::local_time(std::chrono::system_clock::to_time_t(when));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace vellora
