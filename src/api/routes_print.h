#pragma once

#include <string>
#include <vector>

#include "utils/config.h"

namespace vellora {

// The validation messages of a /print body, in the order the checks run;
// empty when the body is valid. The body must be an object.
std::vector<std::string> validate_print_request(const Json& body);

}  // namespace vellora
