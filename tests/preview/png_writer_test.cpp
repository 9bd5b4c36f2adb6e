// PNG files decoded back (stb_image, linked through the printer library).
#include "preview/png_writer.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <memory>
#include <stdexcept>

namespace vellora {
namespace {

TEST(PngWriter, DecodesBackToTheDotsBlackOnWhite) {
    // 13 dots wide: the last byte of each row is partly outside the picture,
    // and the spare bytes carry stray bits that must not show.
    DotImage image{13, 3, 4, std::vector<std::uint8_t>(12, 0)};
    const auto set = [&](int x, int y) { image.dots[y * 4 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); };
    set(0, 0);
    set(12, 0);
    set(5, 1);
    set(8, 2);
    image.dots[1 * 4 + 1] |= 0x07;  // dots 13-15 of row 1: past the width
    image.dots[2 * 4 + 3] = 0xFF;   // a spare byte
    const std::string png = encode_png(image);

    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(png.substr(24, 2), std::string("\x01\x00", 2));  // bit depth 1, grayscale

    int w = 0, h = 0, channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), static_cast<int>(png.size()), &w,
                              &h, &channels, 1),
        stbi_image_free);
    ASSERT_TRUE(pixels) << stbi_failure_reason();
    ASSERT_EQ(w, 13);
    ASSERT_EQ(h, 3);
    EXPECT_EQ(channels, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(pixels.get()[y * 13 + x], image.dot(x, y) ? 0 : 255) << x << "," << y;
    EXPECT_EQ(encode_png(image), png);  // the same picture, the same bytes
}

TEST(PngWriter, RefusesAnEmptyPicture) { EXPECT_THROW(encode_png(DotImage{}), std::invalid_argument); }

}  // namespace
}  // namespace vellora
