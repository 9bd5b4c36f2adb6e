// The logo decoder on arbitrary bytes, given as an image file's bytes, as
// Base64 text and as a data URL. It gives a well-formed raster or nothing.
#include <cstdlib>
#include <string>

#include "escpos/raster_logo.h"
#include "fuzz_support.h"

using namespace vellora;

namespace {

std::string base64(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += ALPHABET[(v >> s) & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
        for (int s = 18; s >= 6; s -= 6) out += ALPHABET[(v >> s) & 63];
        out += '=';
    }
    return out;
}

// GS v 0 framing: justification, header, rows of the announced size, ESC a 0, LF.
void check(const std::optional<Bytes>& raster) {
    if (!raster) return;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>((*raster)[i]); };
    if (raster->size() < 15 || raster->substr(3, 4) != std::string("\x1d\x76\x30\x00", 4)) std::abort();
    const std::size_t rows = byte(7) | byte(8) << 8, height = byte(9) | byte(10) << 8;
    if (raster->size() != 15 + rows * height || rows == 0 || height == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare_process();
    if (size < 2) return 0;
    // The first byte picks the largest width (0 to 511 dots, 384 and 0 included) and the source form.
    const int max_width = data[0] & 1 ? 384 : (data[0] >> 1) * 4;
    const std::string_view bytes = fuzz::as_text(data + 1, size - 1);
    switch ((data[0] >> 1) % 3) {
        case 0: check(image_to_escpos(ImageBytes{bytes}, max_width, "center")); break;
        case 1: {
            const std::string text = base64(bytes);
            check(image_to_escpos(std::string_view(text), max_width, "right"));
            break;
        }
        default: {
            const std::string url = "data:image/png;base64," + base64(bytes);
            check(image_to_escpos(std::string_view(url), max_width, "left"));
        }
    }
    return 0;
}
