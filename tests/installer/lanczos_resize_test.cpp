/*
 * Checks resize_lanczos on pictures built in memory whose right result is known in advance: a flat
 * colour, a checkerboard and a square on transparent ground. Pixels are four bytes, red, green,
 * blue and alpha, row after row, so pixel (x, y) starts at (y * width + x) * 4.
 */
#include <gtest/gtest.h>

#include "installer/lanczos_resize.h"

namespace vellora::installer {
namespace {

Rgba filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    Rgba img{w, h, {}};
    for (int i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), {r, g, b, a});
    return img;
}

TEST(LanczosResize, FlatColourStaysFlatAtEverySize) {
    const Rgba source = filled(200, 130, 108, 92, 231, 255);
    // Shrinking, enlarging, a single pixel and the unchanged size. The match is exact, so the
    // weights must add up to one: a sum of 0.99 would turn 231 into 229.
    for (auto [w, h] : {std::pair{72, 72}, {400, 260}, {1, 1}, {200, 130}}) {
        const Rgba out = resize_lanczos(source, w, h);
        ASSERT_EQ(out.pixels.size(), static_cast<std::size_t>(w * h * 4));
        for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
            ASSERT_EQ(out.pixels[i], 108) << w << "x" << h;
            ASSERT_EQ(out.pixels[i + 1], 92);
            ASSERT_EQ(out.pixels[i + 2], 231);
            ASSERT_EQ(out.pixels[i + 3], 255);
        }
    }
}

// Shrinking a fine black-and-white checker averages it (a filter that only
// picked pixels would give black or white), and transparent pixels lend no
// colour: a red square on transparent black keeps a pure red edge.
TEST(LanczosResize, ShrinkingAveragesAndIgnoresTransparentColour) {
    Rgba checker{144, 144, {}};
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 144; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            checker.pixels.insert(checker.pixels.end(), {v, v, v, 255});
        }
    const Rgba small = resize_lanczos(checker, 72, 72);
    EXPECT_NEAR(small.pixels[(36 * 72 + 36) * 4], 128, 3);

    Rgba square = filled(144, 144, 0, 0, 0, 0);
    for (int y = 36; y < 108; ++y)
        for (int x = 36; x < 108; ++x) {
            auto* p = &square.pixels[static_cast<std::size_t>(y * 144 + x) * 4];
            p[0] = 255, p[3] = 255;
        }
    const Rgba out = resize_lanczos(square, 72, 72);
    // The square's left edge, column 36, lands on column 18. Alpha is partial there, but averaging
    // colour without weighting it by alpha would darken the red.
    const auto* edge = &out.pixels[(36 * 72 + 18) * 4];
    EXPECT_GT(edge[3], 0);
    EXPECT_LT(edge[3], 255);
    EXPECT_EQ(edge[0], 255);
    EXPECT_EQ(edge[1], 0);
    EXPECT_EQ(out.pixels[(36 * 72 + 2) * 4 + 3], 0);
}

}  // namespace
}  // namespace vellora::installer
