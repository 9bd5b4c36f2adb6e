#pragma once

#include <chrono>
#include <ctime>

namespace vellora::platform {

// Broken-down local time of a moment (the C runtimes name this differently).
std::tm local_time(std::time_t moment);

}  // namespace vellora::platform
