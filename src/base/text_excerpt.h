#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellora {

// Longest request value a log line or an error answer shows.
inline constexpr std::size_t MAX_SHOWN_CHARACTERS = 200;

// The value cut to `max_characters` characters (UTF-8 code points, never
// split), followed by "…" when it was longer; otherwise unchanged.
std::string excerpt(std::string_view value, std::size_t max_characters = MAX_SHOWN_CHARACTERS);

}  // namespace vellora
