/*
 * Scales the Font A glyphs down to the Font B cell in one pass over all 256 bytes, then answers
 * each lookup from that table.
 */
#include "preview/font_b.h"

#include <array>

#include "preview/font_a.h"

namespace vellora {

namespace {

using FontB = std::array<std::array<std::uint16_t, FONT_B_HEIGHT>, 256>;

FontB make_font_b() {
    FontB font{};
    for (int byte = 0; byte < 256; ++byte) {
        const std::uint16_t* a = font_a_glyph(static_cast<unsigned char>(byte));
        for (int r = 0; r < FONT_B_HEIGHT; ++r) {
            std::uint16_t row = 0;
            // Both bounds round down the same way, so neighbouring rows share no Font A row and
            // skip none.
            for (int ar = r * FONT_A_HEIGHT / FONT_B_HEIGHT; ar < (r + 1) * FONT_A_HEIGHT / FONT_B_HEIGHT; ++ar)
                for (int c = 0; c < FONT_B_WIDTH; ++c)
                    for (int ac = c * FONT_A_WIDTH / FONT_B_WIDTH; ac < (c + 1) * FONT_A_WIDTH / FONT_B_WIDTH; ++ac)
                        if (a[ar] & (0x8000u >> ac)) row |= static_cast<std::uint16_t>(0x8000u >> c);
            font[static_cast<std::size_t>(byte)][static_cast<std::size_t>(r)] = row;
        }
    }
    return font;
}

}  // namespace

const std::uint16_t* font_b_glyph(unsigned char byte) {
    // Built on the first call; the returned pointers stay valid afterwards.
    static const FontB font = make_font_b();
    return font[byte].data();
}

}  // namespace vellora
