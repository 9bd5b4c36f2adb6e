// PNG files decoded back (stb_image, linked through the printer library),
// and their compressed rows inflated by zlib, which checks the stream strictly.
#include "preview/png_writer.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>

#include "base/json.h"
#include "base/paper.h"
#include "preview/escpos_render.h"
#include "preview/row_deflate.h"
#include "receipt/receipt_composer.h"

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
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), static_cast<int>(png.size()), &w, &h,
                              &channels, 1),
        stbi_image_free);
    ASSERT_TRUE(pixels) << stbi_failure_reason();
    ASSERT_EQ(w, 13);
    ASSERT_EQ(h, 3);
    EXPECT_EQ(channels, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(pixels.get()[y * 13 + x], image.dot(x, y) ? 0 : 255) << x << "," << y;
    EXPECT_EQ(encode_png(image), png);  // the same picture, the same bytes
}

// The chunk of the given type: its data.
std::string chunk(const std::string& png, std::string_view type) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length =
            (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
            (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        if (png.substr(at + 4, 4) == type) return png.substr(at + 8, length);
        at += 12 + length;
    }
    return {};
}

// Inflated by zlib, which refuses a bad code, distance or checksum.
std::string inflated(const std::string& stream, std::size_t size) {
    std::string out(size + 1, '\0');
    uLongf out_size = static_cast<uLongf>(out.size());
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &out_size,
                              reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
    EXPECT_EQ(rc, Z_OK);
    out.resize(out_size);
    return out;
}

TEST(PngWriter, CarriesThePrintersEightDotsPerMillimetre) {
    const std::string png = encode_png(DotImage{8, 1, 3, std::vector<std::uint8_t>(3, 0)});
    // 8000 dots per metre both ways, unit the metre; before the image data.
    EXPECT_EQ(chunk(png, "pHYs"), std::string("\0\0\x1f\x40\0\0\x1f\x40\x01", 9));
    EXPECT_LT(png.find("pHYs"), png.find("IDAT"));
}

TEST(PngWriter, WholeReceiptsDecodeToTheirDots) {
    // A receipt (text, rules, white rows, repeated rows), a tall block of
    // noise, and a picture whose rows are longer than a deflate match.
    std::vector<DotImage> pictures;
    for (const char* width : {"58mm", "80mm"}) {
        const Json data = {{"header", {{"business_name", "Le Comptoir"}}},
                           {"items",
                            {{{"name", "Café crème"}, {"price", 3.5}, {"quantity", 2}},
                             {{"name", "Croissant"}, {"price", 1.2}, {"quantity", 3}}}}};
        pictures.push_back(
            render_escpos(format_receipt(data, "standard", width, "ascii"), paper_geometry(paper_of(width)).dots)
                .image);
    }
    std::mt19937 random(27);
    DotImage noise{384, 300, 50, std::vector<std::uint8_t>(300 * 50)};
    for (std::uint8_t& b : noise.dots) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0);
    pictures.push_back(noise);
    DotImage wide{2500, 40, 314, std::vector<std::uint8_t>(40 * 314, 0)};
    for (int y = 10; y < 40; ++y) wide.dots[static_cast<std::size_t>(y) * 314 + static_cast<std::size_t>(y)] = 0x81;
    pictures.push_back(wide);

    for (const DotImage& image : pictures) {
        SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
        const std::string png = encode_png(image);
        const std::size_t row_bytes = static_cast<std::size_t>((image.width + 7) / 8);
        EXPECT_EQ(inflated(chunk(png, "IDAT"), (row_bytes + 1) * static_cast<std::size_t>(image.height)).size(),
                  (row_bytes + 1) * static_cast<std::size_t>(image.height));
        int w = 0, h = 0, channels = 0;
        std::unique_ptr<unsigned char, void (*)(void*)> pixels(
            stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), static_cast<int>(png.size()), &w,
                                  &h, &channels, 1),
            stbi_image_free);
        ASSERT_TRUE(pixels) << stbi_failure_reason();
        ASSERT_EQ(w, image.width);
        ASSERT_EQ(h, image.height);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += pixels.get()[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                      static_cast<std::size_t>(x)] != (image.dot(x, y) ? 0 : 255);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(RowDeflate, InflatesBackToTheRowsAcrossBlocksAndLongRepeats) {
    // Rows that repeat hundreds of times (matches longer than 258 bytes are
    // split), rows of one byte, and more tokens than one block holds.
    std::mt19937 random(5);
    for (const std::size_t row_length : {std::size_t{1}, std::size_t{4}, std::size_t{49}, std::size_t{300}}) {
        SCOPED_TRACE(row_length);
        const std::size_t rows = 3000;
        std::string data(row_length * rows, '\0');
        for (std::size_t y = 0; y < rows; ++y) {
            const bool repeat = y > 0 && (y / 500) % 2 == 1;  // blocks of 500 identical rows
            for (std::size_t k = 0; k < row_length; ++k)
                data[y * row_length + k] =
                    repeat ? data[(y - 1) * row_length + k] : static_cast<char>(random() % 3 == 0 ? random() : 0xFF);
        }
        std::string stream;
        deflate_rows(stream, row_length, rows, [&](std::size_t y, std::uint8_t* row) {
            std::memcpy(row, data.data() + y * row_length, row_length);
        });
        EXPECT_TRUE(inflated(stream, data.size()) == data);
    }
}

TEST(PngWriter, RefusesAnEmptyPicture) { EXPECT_THROW(encode_png(DotImage{}), std::invalid_argument); }

}  // namespace
}  // namespace vellora
