#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace vellora::jobs {

// Validation messages given in full; the others are counted in one last line.
inline constexpr std::size_t MAX_SHOWN_ERRORS = 50;

// The validation messages of a /print body, in the order the checks run (the
// first MAX_SHOWN_ERRORS, then "… et N autres erreurs non affichées"); empty
// when the body is valid. The body must be an object.
std::vector<std::string> validate_print_request(const Json& body);

// A body that is JSON but no object: /print answers it as its failure (500),
// /preview as a malformed request (400).
struct BodyNotAnObject : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The body of a print request (/print and /preview) as it arrives: logs
// "{log_prefix}, type: {type}" and gives its validation messages, empty when
// it is valid. Throws BodyNotAnObject on a body that is not an object.
std::vector<std::string> check_print_request(const Json& body, std::string_view log_prefix);

}  // namespace vellora::jobs
