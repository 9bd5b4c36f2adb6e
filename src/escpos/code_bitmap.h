#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "escpos/escpos_commands.h"

namespace vellora {

// A 1-bit picture made by the code encoders (QR codes, barcodes): rows top
// first, (width + 7) / 8 bytes each, the leftmost dot in the high bit.
struct CodeBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;

    CodeBitmap() = default;
    CodeBitmap(int w, int h)
        : width(w), height(h), bits(static_cast<std::size_t>((w + 7) / 8) * static_cast<std::size_t>(h)) {}
    int row_bytes() const { return (width + 7) / 8; }
    void set(int x, int y) {
        bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(row_bytes()) + static_cast<std::size_t>(x >> 3)] |=
            static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    // A block of dots, clipped to the picture.
    void fill(int x, int y, int w, int h);
    // Row y copied over the `times` rows below it (those inside the picture).
    void repeat_row(int y, int times);
};

// GS v 0 with its header and rows (the width padded to whole bytes).
Bytes raster_command(const CodeBitmap& bitmap);

// As logos print: ESC a (center, right, else left), the raster, ESC a 0, LF.
Bytes justified_raster(const CodeBitmap& bitmap, std::string_view align);

// ESC a n for an alignment text.
std::string_view justification(std::string_view align);

}  // namespace vellora
