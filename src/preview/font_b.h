#pragma once

#include <cstdint>

namespace vellora {

// The printer's Font B cell.
inline constexpr int FONT_B_WIDTH = 9;
inline constexpr int FONT_B_HEIGHT = 17;

// The 17 rows of the Font B glyph of a code page 858 byte, top row first;
// bit 15 of a row is the leftmost dot. Made once from the Font A glyph,
// each Font B dot inked where any Font A dot it covers is, so thin strokes
// stay.
const std::uint16_t* font_b_glyph(unsigned char byte);

}  // namespace vellora
