#pragma once

#include <cstdint>

namespace vellora {

// The printer's Font A cell.
inline constexpr int FONT_A_WIDTH = 12;
inline constexpr int FONT_A_HEIGHT = 24;

// The 24 rows of the glyph of a code page 858 byte, top row first; bit 15 of
// a row is the leftmost dot. Control bytes (00-1F, 7F) have an empty cell.
const std::uint16_t* font_a_glyph(unsigned char byte);

}  // namespace vellora
