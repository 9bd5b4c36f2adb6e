#include "preview/png_writer.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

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

// Length, type, data, CRC of type and data, for a chunk whose type and data
// are already at the end of `out`, from `type_at` on.
void close_chunk(std::string& out, std::size_t type_at) {
    const std::size_t crc_length = out.size() - type_at;
    const auto length = static_cast<std::uint32_t>(crc_length - 4);
    for (std::size_t k = 0; k < 4; ++k) out[type_at - 4 + k] = static_cast<char>(length >> (24 - 8 * k));
    const auto crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data() + type_at),
                           static_cast<uInt>(crc_length));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// Opens a chunk: room for its length, then its type; returns where the type is.
std::size_t open_chunk(std::string& out, std::string_view type) {
    put_u32(out, 0);
    const std::size_t type_at = out.size();
    out.append(type);
    return type_at;
}

// The image data: each row led by its filter type, None, then the row's
// bytes. The rows are compressed by deflate_rows, which finds the repeats of
// a receipt (white paper, rows the same as the one above) without zlib's
// search.
void put_compressed_rows(std::string& out, const DotImage& image) {
    const std::size_t row_bytes = static_cast<std::size_t>((image.width + 7) / 8);
    // PNG grayscale: 0 is black. Bits past the width are paper (1).
    const auto last_mask = static_cast<std::uint8_t>(image.width % 8 ? 0xFF >> (image.width % 8) : 0);
    deflate_rows(out, row_bytes + 1, static_cast<std::size_t>(image.height), [&](std::size_t y, std::uint8_t* row) {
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
    // Signature, IHDR and pHYs (8 + 25 + 21), IDAT around its stream, IEND (12):
    // the whole file is written in place, into room made once.
    constexpr std::size_t AROUND_ROWS = 8 + 25 + 21 + 12 + 12;
    std::string png;
    png.reserve(AROUND_ROWS + deflate_rows_estimate(static_cast<std::size_t>((image.width + 7) / 8) + 1,
                                                    static_cast<std::size_t>(image.height)));
    png.append("\x89PNG\r\n\x1a\n", 8);
    std::size_t type_at = open_chunk(png, "IHDR");
    put_u32(png, static_cast<std::uint32_t>(image.width));
    put_u32(png, static_cast<std::uint32_t>(image.height));
    png.append("\x01\x00\x00\x00\x00", 5);  // bit depth 1, grayscale, deflate, no filter, no interlace
    close_chunk(png, type_at);
    // The printer's 8 dots per mm, so that the picture shows at paper size.
    type_at = open_chunk(png, "pHYs");
    put_u32(png, DOTS_PER_METRE);
    put_u32(png, DOTS_PER_METRE);
    png.push_back('\x01');  // unit: the metre
    close_chunk(png, type_at);
    type_at = open_chunk(png, "IDAT");
    put_compressed_rows(png, image);
    close_chunk(png, type_at);
    close_chunk(png, open_chunk(png, "IEND"));
    return png;
}

}  // namespace vellora
