#include "preview/code_drawing.h"

#include <algorithm>

#include "escpos/barcode_symbol.h"
#include "escpos/qr_symbol.h"
#include "preview/font_a.h"

namespace vellora {

namespace {

// Space between the bars and their text.
constexpr int HRI_GAP = 6;

// Text wider than the bitmap starts at dot 0 and loses its right end. Otherwise it is centred: 10
// characters take 120 dots, so in a 200-dot bitmap they start at dot 40.
void draw_text(CodeBitmap& bitmap, std::string_view text, int top) {
    const int width = static_cast<int>(text.size()) * FONT_A_WIDTH;
    const int left = std::max(0, (bitmap.width - width) / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint16_t* rows = font_a_glyph(static_cast<unsigned char>(text[i]));
        for (int r = 0; r < FONT_A_HEIGHT; ++r)
            for (int col = 0; col < FONT_A_WIDTH; ++col)
                if (rows[r] & (0x8000u >> col)) {
                    const int x = left + static_cast<int>(i) * FONT_A_WIDTH + col;
                    if (x < bitmap.width) bitmap.set(x, top + r);
                }
    }
}

}  // namespace

bool CodeSymbols::set(unsigned char command, unsigned char n) {
    switch (command) {
        case 'h': bar_height_ = std::max<int>(1, n); return true;
        case 'w': bar_width_ = std::clamp<int>(n, 1, 6); return true;
        // The mask gives the digits '0' to '3' (48 to 51) the same result as 0 to 3.
        case 'H': hri_ = n & 3; return true;
        default: return false;
    }
}

CodeSymbols::Step CodeSymbols::take(std::string_view command, int paper_width_dots) {
    Step step;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(command[k]); };
    if (command.size() >= 3 && command[1] == 'k') {
        const unsigned char m = at(2);
        if (m < 65 || command.size() < 4) return step;
        const auto barcode = barcode_from_command(m, command.substr(4));
        if (!barcode) return step;
        auto bars = barcode_bitmap(barcode->first, barcode->second, bar_height_, bar_width_, paper_width_dots);
        if (!bars) return step;
        const bool above = hri_ == 1 || hri_ == 3;
        const bool below = hri_ == 2 || hri_ == 3;
        const int text_height = FONT_A_HEIGHT + HRI_GAP;
        CodeBitmap picture(bars->width, bars->height + (above ? text_height : 0) + (below ? text_height : 0));
        const int bars_top = above ? text_height : 0;
        std::copy(bars->bits.begin(), bars->bits.end(),
                  picture.bits.begin() + static_cast<std::ptrdiff_t>(bars_top * picture.row_bytes()));
        if (above) draw_text(picture, barcode->second, 0);
        if (below) draw_text(picture, barcode->second, bars_top + bars->height + HRI_GAP);
        step.understood = true;
        step.raster = raster_command(picture);
        return step;
    }
    // GS ( k pL pH cn fn: QR code functions (cn 49).
    if (command.size() < 7 || at(5) != '1') return step;
    const std::string_view parameters = command.substr(7);
    step.understood = true;
    switch (at(6)) {
        case 'A': break;  // model: only model 2 is drawn
        case 'C':
            if (!parameters.empty()) qr_size_ = std::clamp<int>(at(7), 1, 16);
            break;
        case 'E':
            if (!parameters.empty() && at(7) >= '0' && at(7) <= '3') qr_level_ = "LMQH"[at(7) - '0'];
            break;
        case 'P': qr_data_ = parameters.empty() ? std::string() : std::string(parameters.substr(1)); break;
        case 'Q': {
            const auto matrix = qr_data_.empty() ? std::nullopt : qr_matrix(qr_data_, qr_level_);
            if (matrix) step.raster = raster_command(qr_bitmap(*matrix, qr_size_, paper_width_dots));
            break;
        }
        default: step.understood = false; break;
    }
    return step;
}

}  // namespace vellora
