#include "preview/font_a.h"

namespace vellora {

namespace {
// Rasterised once from DejaVu Sans Mono by tools/gen_font_a_glyphs.py, so
// every platform draws the same pixels without a font library.
#include "preview/font_a_glyphs.inc"
}  // namespace

const std::uint16_t* font_a_glyph(unsigned char byte) { return FONT_A_GLYPHS[byte]; }

}  // namespace vellora
