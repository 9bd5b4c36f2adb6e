#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "preview/dot_image.h"
#include "preview/font_a.h"

namespace vellora::testing {

// A cell's dots from (x, y) down, as glyph rows are stored: bit 15 is the
// dot at x; `columns` dots per row (at most 16). Dots outside the picture
// read as paper.
inline std::vector<std::uint16_t> rows_at(const DotImage& image, int x, int y, int height, int columns = FONT_A_WIDTH) {
    std::vector<std::uint16_t> rows;
    for (int r = 0; r < height; ++r) {
        std::uint16_t v = 0;
        for (int c = 0; c < columns; ++c)
            if (image.dot(x + c, y + r)) v |= static_cast<std::uint16_t>(0x8000u >> c);
        rows.push_back(v);
    }
    return rows;
}

inline std::vector<std::uint16_t> glyph(unsigned char byte) {
    const std::uint16_t* g = font_a_glyph(byte);
    return {g, g + FONT_A_HEIGHT};
}

// The smallest box holding every printed dot; empty (left > right) without any.
struct InkBox {
    int left, top, right, bottom;  // inclusive
};

inline InkBox ink_box(const DotImage& image) {
    InkBox box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.dot(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

}  // namespace vellora::testing
