#include "png_fixture.h"

#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace vellora::testing {

namespace {

std::vector<std::uint8_t> pixels(int width, int height, int channels, const PixelFunction& pixel) {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = pixel(x, y);
            raw.insert(raw.end(), p.begin(), p.end());
        }
    if (raw.size() != static_cast<std::size_t>(width) * height * channels)
        throw std::logic_error("image fixture: pixel function gave the wrong number of channels");
    return raw;
}

void sink(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string make_jpeg(int width, int height, int channels, const PixelFunction& pixel) {
    const std::vector<std::uint8_t> raw = pixels(width, height, channels, pixel);
    std::string jpeg;
    if (!stbi_write_jpg_to_func(sink, &jpeg, width, height, channels, raw.data(), 90))
        throw std::runtime_error("make_jpeg: stbi_write_jpg failed");
    return jpeg;
}

std::string make_png(int width, int height, int channels, const PixelFunction& pixel) {
    const std::vector<std::uint8_t> raw = pixels(width, height, channels, pixel);
    std::string png;
    if (!stbi_write_png_to_func(sink, &png, width, height, channels, raw.data(), width * channels))
        throw std::runtime_error("make_png: stbi_write_png failed");
    return png;
}

std::string base64_encode(const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(alphabet[(v >> s) & 63]);
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {alphabet[(v >> 18) & 63], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

}  // namespace vellora::testing
