#pragma once

#include <cstdint>
#include <vector>

namespace vellora::installer {

// An RGBA picture, 8 bits per channel, rows top to bottom.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4
};

// Resamples with a Lanczos filter (a = 3), widened when shrinking so every
// source pixel counts. Colours are weighted by their alpha, so transparent
// pixels lend no colour to their neighbours.
Rgba resize_lanczos(const Rgba& source, int width, int height);

}  // namespace vellora::installer
