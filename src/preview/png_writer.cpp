#include "preview/png_writer.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string_view>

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
        // Default level: the finished PNG is wanted small (support tickets,
        // browsers), and a receipt's mostly white rows compress fast anyway.
        if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("zlib: deflateInit");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

std::string compress(const std::string& raw) {
    Deflater d;
    std::string out(deflateBound(&d.stream, static_cast<uLong>(raw.size())), '\0');
    d.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    d.stream.avail_in = static_cast<uInt>(raw.size());
    d.stream.next_out = reinterpret_cast<Bytef*>(out.data());
    d.stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&d.stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib: deflate");
    out.resize(d.stream.total_out);
    return out;
}

}  // namespace

std::string encode_png(const DotImage& image) {
    if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("image PNG vide");
    const std::size_t row_bytes = static_cast<std::size_t>((image.width + 7) / 8);
    // PNG grayscale: 0 is black. Bits past the width are paper (1).
    const auto last_mask = static_cast<std::uint8_t>(image.width % 8 ? 0xFF >> (image.width % 8) : 0);

    std::string raw;
    raw.resize(static_cast<std::size_t>(image.height) * (row_bytes + 1));
    char* out = raw.data();
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.dots.data() + static_cast<std::size_t>(y) * image.stride;
        *out++ = 0;  // filter type None
        for (std::size_t k = 0; k < row_bytes; ++k) *out++ = static_cast<char>(static_cast<std::uint8_t>(~src[k]));
        out[-1] = static_cast<char>(static_cast<std::uint8_t>(out[-1]) | last_mask);
    }

    std::string header;
    put_u32(header, static_cast<std::uint32_t>(image.width));
    put_u32(header, static_cast<std::uint32_t>(image.height));
    header += std::string_view("\x01\x00\x00\x00\x00", 5);  // bit depth 1, grayscale, deflate, no filter, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", compress(raw));
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace vellora
