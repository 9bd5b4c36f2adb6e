/*
 * Converts through localtime_r, whose result goes into a local buffer, not shared storage.
 */
#include "platform/local_time.h"

namespace vellora::platform {

std::tm local_time(std::time_t moment) {
    std::tm result{};
    localtime_r(&moment, &result);
    return result;
}

}  // namespace vellora::platform
