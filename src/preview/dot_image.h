#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellora {

// A strip of thermal paper as dots: one bit per dot, 1 where the printer
// burns a dot, rows top first, the leftmost dot in the high bit of a byte.
// Each row holds `stride` bytes, a little more than the width needs, so that
// a character drawn at the right edge can spill its last bits without a
// bounds check; those bits are not part of the picture.
struct DotImage {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> dots;  // height * stride bytes

    bool dot(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               (dots[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x >> 3)] & (0x80 >> (x & 7)));
    }
};

}  // namespace vellora
