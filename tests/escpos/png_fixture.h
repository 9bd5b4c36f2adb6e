#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellora::testing {

// One pixel, channels as the image has them (gray, gray+alpha, RGB or RGBA).
using PixelFunction = std::function<std::vector<std::uint8_t>(int x, int y)>;

// A PNG file's bytes, made with stb_image_write.
std::string make_png(int width, int height, int channels, const PixelFunction& pixel);

// A baseline JPEG file's bytes (one interleaved scan), made with stb_image_write.
std::string make_jpeg(int width, int height, int channels, const PixelFunction& pixel);

// Standard Base64 with padding.
std::string base64_encode(const std::string& bytes);

}  // namespace vellora::testing
