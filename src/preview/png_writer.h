#pragma once

#include <string>

#include "preview/dot_image.h"

namespace vellora {

// The picture as a PNG file: 1-bit grayscale, printed dots black on white
// paper, rows unfiltered and compressed by deflate_rows, with its physical
// size (pHYs, 8 dots per mm). The same picture gives the same bytes on every
// platform. Throws std::invalid_argument for an empty picture.
std::string encode_png(const DotImage& image);

}  // namespace vellora
