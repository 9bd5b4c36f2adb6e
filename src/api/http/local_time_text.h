#pragma once

#include <chrono>
#include <string>

namespace vellora {

// "YYYY-MM-DD HH:MM:SS" in local time, as the API and the service error log show it.
std::string local_time_text(std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace vellora
