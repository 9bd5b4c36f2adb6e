#pragma once

#include <optional>
#include <string_view>

#include "escpos/code_bitmap.h"
#include "escpos/escpos_commands.h"

namespace vellora {

// Error correction level of a QR code: 'L', 'M', 'Q' or 'H'.
using QrLevel = char;

// The modules of the QR code (model 2) that holds `data` at `level`, the
// smallest version that fits, the level never raised; nothing when the data
// is longer than version 40 holds at that level.
struct QrMatrix {
    int size = 0;  // modules per side
    std::vector<bool> dark;
    bool at(int x, int y) const {
        return dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)];
    }
};
std::optional<QrMatrix> qr_matrix(std::string_view data, QrLevel level);

// Bytes (in byte mode) version 40 holds at the level.
int qr_capacity(QrLevel level);

// The printer's own symbol, GS ( k: model 2 (function 165), module size 1-16
// (167), error correction (169), store the data (180), print (181).
Bytes qr_native_commands(std::string_view data, int module_size, QrLevel level);

// The matrix drawn `module_size` dots per module with a quiet zone of four
// modules, the size lowered until it fits `max_dots`.
CodeBitmap qr_bitmap(const QrMatrix& matrix, int module_size, int max_dots);

// Quiet zone on each side of the image form, in modules.
inline constexpr int QR_QUIET_MODULES = 4;

}  // namespace vellora
