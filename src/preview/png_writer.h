#pragma once

#include <string>

#include "preview/dot_image.h"

namespace vellora {

// The picture as a PNG file: 1-bit grayscale, printed dots black on white
// paper, each row filtered against the one above
// (PNG filter Up), compressed with zlib. The same picture gives the
// same bytes on every platform with the same zlib. Throws std::runtime_error
// when zlib fails and std::invalid_argument for an empty picture.
std::string encode_png(const DotImage& image);

}  // namespace vellora
