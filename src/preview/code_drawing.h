#pragma once

#include <optional>
#include <string_view>

#include "escpos/escpos_commands.h"

namespace vellora {

// What the printer keeps for its QR codes and barcodes between commands
// (GS ( k data and settings, GS h/w/H), and the pictures it prints for them,
// drawn from the same data as the printer would: the QR matrix made again
// from the stored data, the bars by our encoders, the human-readable text in
// Font A.
class CodeSymbols {
public:
    struct Step {
        bool understood = false;      // false: a function or system we do not draw
        std::optional<Bytes> raster;  // GS v 0 to place as a raster image
    };

    // One whole GS ( k or GS k command.
    Step take(std::string_view command, int paper_width_dots);
    // GS h n, GS w n, GS H n; false for another command letter.
    bool set(unsigned char command, unsigned char n);

private:
    std::string qr_data_;
    int qr_size_ = 3;
    char qr_level_ = 'L';
    int bar_height_ = 162;
    int bar_width_ = 3;
    int hri_ = 0;
};

}  // namespace vellora
