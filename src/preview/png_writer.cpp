#include "preview/png_writer.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "preview/row_deflate.h"

namespace vellora {

namespace {

constexpr std::uint32_t DOTS_PER_METRE = 8000;

void put_u32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Length, type, data, CRC of type and data.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t crc_from = out.size();
    out.append(type);
    out.append(data);
    const auto* crc_bytes = reinterpret_cast<const Bytef*>(out.data() + crc_from);
    put_u32(out, static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), crc_bytes,
                                                  static_cast<uInt>(out.size() - crc_from))));
}

// The image data: each row led by its filter type, None, then the row's
// bytes. The rows are compressed by deflate_rows, which finds the repeats of
// a receipt (white paper, rows the same as the one above) without zlib's
// search.
std::string compressed_rows(const DotImage& image) {
    const std::size_t row_bytes = static_cast<std::size_t>((image.width + 7) / 8);
    // PNG grayscale: 0 is black. Bits past the width are paper (1).
    const auto last_mask = static_cast<std::uint8_t>(image.width % 8 ? 0xFF >> (image.width % 8) : 0);
    return deflate_rows(row_bytes + 1, static_cast<std::size_t>(image.height), [&](std::size_t y, std::uint8_t* row) {
        const std::uint8_t* src = image.dots.data() + y * image.stride;
        row[0] = 0;
        std::size_t k = 0;
        for (; k + 8 <= row_bytes; k += 8) {  // eight bytes at a time
            std::uint64_t word;
            std::memcpy(&word, src + k, 8);
            word = ~word;
            std::memcpy(row + 1 + k, &word, 8);
        }
        for (; k < row_bytes; ++k) row[k + 1] = static_cast<std::uint8_t>(~src[k]);
        row[row_bytes] |= last_mask;
    });
}

}  // namespace

std::string encode_png(const DotImage& image) {
    if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("image PNG vide");
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(image.width));
    put_u32(header, static_cast<std::uint32_t>(image.height));
    header += std::string_view("\x01\x00\x00\x00\x00", 5);  // bit depth 1, grayscale, deflate, no filter, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header);
    // The printer's 8 dots per mm, so that the picture shows at paper size.
    std::string physical;
    put_u32(physical, DOTS_PER_METRE);
    put_u32(physical, DOTS_PER_METRE);
    physical.push_back('\x01');  // unit: the metre
    put_chunk(png, "pHYs", physical);
    put_chunk(png, "IDAT", compressed_rows(image));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace vellora
