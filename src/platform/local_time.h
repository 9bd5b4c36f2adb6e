#pragma once

#include <chrono>
#include <ctime>

namespace vellora::platform {

// Broken-down local time of a moment (the C runtimes name this differently).
std::tm local_time(std::time_t moment);

inline std::tm local_now() {
    return local_time(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

}  // namespace vellora::platform
