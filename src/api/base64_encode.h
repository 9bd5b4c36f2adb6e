#pragma once

#include <string>
#include <string_view>

namespace vellora {

// Standard Base64 with padding, on one line.
std::string base64_encode(std::string_view bytes);

}  // namespace vellora
