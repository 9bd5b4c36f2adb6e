/*
 * Converts a timestamp to local calendar fields through Windows's result-first localtime_s.
 */
#include "platform/local_time.h"

#include <time.h>

namespace vellora::platform {

std::tm local_time(std::time_t moment) {
    std::tm result{};
    localtime_s(&result, &moment);
    return result;
}

}  // namespace vellora::platform
