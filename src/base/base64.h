#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora {

// Standard Base64 with padding, on one line.
std::string base64_encode(std::string_view bytes);
// Standard alphabet, characters outside it skipped; nothing when the data
// characters do not form complete groups of four.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace vellora
