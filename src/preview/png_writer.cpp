#include "preview/png_writer.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vellora {

namespace {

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

// Ends the deflate stream on every path.
struct Deflater {
    z_stream stream{};
    Deflater() {
        // The fastest level, a 8 kB window and a small hash table: with every
        // row filtered against the one above, matches lie a few rows back.
        // A 100-item receipt takes 32 kB (18 kB at zlib's defaults, in about
        // three times as long), and zlib needs about 64 kB instead of 256 kB.
        if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 13, 6, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib: deflateInit");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compresses the bytes into out (from out_used on), growing it as needed.
    void put(const std::uint8_t* data, std::size_t size, bool last, std::string& out, std::size_t& out_used) {
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (out_used == out.size()) out.resize(out.size() * 2);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + out_used);
            stream.avail_out = static_cast<uInt>(out.size() - out_used);
            const int rc = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out_used = out.size() - stream.avail_out;
            if (rc == Z_STREAM_END) return;
            if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("zlib: deflate");
            if (!last && stream.avail_in == 0) return;
        }
    }
};

// The image data: each row led by its filter type, Up (each byte less the
// one above it, 0 above the first row). Text and rules repeat from row to
// row, so most bytes become 0, which deflate packs faster and smaller. Rows
// go to zlib a few at a time rather than as one large buffer.
std::string compressed_rows(const DotImage& image) {
    const std::size_t row_bytes = static_cast<std::size_t>((image.width + 7) / 8);
    // PNG grayscale: 0 is black. Bits past the width are paper (1).
    const auto last_mask = static_cast<std::uint8_t>(image.width % 8 ? 0xFF >> (image.width % 8) : 0);
    constexpr std::size_t CHUNK_ROWS = 256;

    Deflater deflater;
    std::string out(4096, '\0');
    std::size_t out_used = 0;
    std::vector<std::uint8_t> chunk(CHUNK_ROWS * (row_bytes + 1));
    std::size_t chunk_used = 0;
    std::vector<std::uint8_t> above(row_bytes, 0);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.dots.data() + static_cast<std::size_t>(y) * image.stride;
        std::uint8_t* dst = chunk.data() + chunk_used;
        *dst++ = 2;
        for (std::size_t k = 0; k < row_bytes; ++k) {
            auto value = static_cast<std::uint8_t>(~src[k]);
            if (k + 1 == row_bytes) value |= last_mask;
            dst[k] = static_cast<std::uint8_t>(value - above[k]);
            above[k] = value;
        }
        chunk_used += row_bytes + 1;
        const bool last = y + 1 == image.height;
        if (last || chunk_used == chunk.size()) {
            deflater.put(chunk.data(), chunk_used, last, out, out_used);
            chunk_used = 0;
        }
    }
    out.resize(out_used);
    return out;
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
    put_chunk(png, "IDAT", compressed_rows(image));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace vellora
