#pragma once

#include <string_view>

namespace vellora {

// The encoding every job uses: text folded to what code page 858 prints.
// Settings, requests and answers name it by this text.
inline constexpr char ASCII_ENCODING[] = "ascii";

}  // namespace vellora
