#pragma once

#include <optional>

namespace vellora {

// The IBM code page 858 byte of a code point, or nothing when the code page lacks it.
std::optional<unsigned char> cp858_byte(char32_t cp);

// The code point that a code page 858 byte stands for.
char32_t cp858_code_point(unsigned char byte);

}  // namespace vellora
