#pragma once

#include "base/json.h"

namespace vellora {

// The body of GET /health, from the settings the service runs with.
Json health_payload(const Json& settings);

}  // namespace vellora
