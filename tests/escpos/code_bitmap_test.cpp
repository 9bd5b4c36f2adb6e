// The code pictures' drawing: blocks filled a byte at a time must set the
// same dots as setting them one by one, clipped to the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "escpos/code_bitmap.h"

namespace vellora {
namespace {

bool dot(const CodeBitmap& bitmap, int x, int y) {
    return (bitmap.bits[static_cast<std::size_t>(y * bitmap.row_bytes() + x / 8)] & (0x80 >> (x % 8))) != 0;
}

TEST(CodeBitmap, FillSetsTheClippedBlockOnly) {
    // 21 dots: three bytes a row, the last one partly outside the picture.
    for (int x = -9; x <= 22; ++x)
        for (int width = 0; width <= 24; ++width) {
            CodeBitmap bitmap(21, 4);
            bitmap.fill(x, 1, width, 5);  // rows 1 to 3 of 4
            for (int y = 0; y < 4; ++y)
                for (int i = 0; i < 21; ++i) {
                    const bool inside = y >= 1 && i >= std::max(0, x) && i < x + width;
                    ASSERT_EQ(dot(bitmap, i, y), inside) << "x " << x << " width " << width << " dot " << i << "," << y;
                }
            for (int y = 1; y < 4; ++y)
                ASSERT_EQ(bitmap.bits[static_cast<std::size_t>(y * 3 + 2)] & 0x07, 0)
                    << "past the edge, x " << x << " width " << width;
        }
}

TEST(CodeBitmap, RepeatRowStopsAtTheBottom) {
    CodeBitmap bitmap(10, 4);
    bitmap.fill(3, 1, 5, 1);
    bitmap.repeat_row(1, 7);
    std::string got;
    for (const std::uint8_t byte : bitmap.bits) {
        const char digits[] = "0123456789ABCDEF";
        got += digits[byte >> 4];
        got += digits[byte & 15];
    }
    EXPECT_EQ(got, "00001F001F001F00");  // row 0 empty, rows 1 to 3 dots 3 to 7
}

}  // namespace
}  // namespace vellora
