#pragma once

#include "utils/logging.h"

namespace vellora {

// The process-wide logger "Stampelo". Usable even when the data folder could
// not be created (it then logs where it can). It is defined with the settings
// module, whose set-up opens the daily log.
const Logger& logger();

}  // namespace vellora
