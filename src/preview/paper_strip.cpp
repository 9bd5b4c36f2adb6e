#include "preview/paper_strip.h"

#include <algorithm>

#include "preview/escpos_render.h"
#include "preview/font_a.h"

namespace vellora {

namespace {

// Cut line: dashes of 8 dots with gaps of 4, 2 dots thick. A partial cut
// leaves the middle of the paper uncut, as the cutter does.
constexpr int CUT_DASH = 8;
constexpr int CUT_GAP = 4;
constexpr int CUT_THICKNESS = 2;
constexpr int PARTIAL_CUT_BRIDGE = 32;

}  // namespace

PaperStrip::PaperStrip(int width, std::optional<int> rows_to_draw) : width_(std::max(width, FONT_A_WIDTH)) {
    image_.width = width_;
    // Two spare bytes: a glyph drawn at the right edge spills up to 16 bits.
    image_.stride = static_cast<std::size_t>((width_ + 7) / 8 + 2);
    if (rows_to_draw) {
        drawing_ = true;
        ensure_rows(*rows_to_draw);
    }
}

void PaperStrip::grow(int rows) {
    image_.height = rows;
    image_.dots.resize(static_cast<std::size_t>(rows) * image_.stride);
}

bool PaperStrip::advance(int dots) {
    if (y_ + dots > MAX_PICTURE_HEIGHT) {
        y_ = MAX_PICTURE_HEIGHT;
        stopped_ = true;
        return false;
    }
    y_ += dots;
    return true;
}

void PaperStrip::cut(bool partial) {
    // A cut straight after another (the job closing sends a full and a
    // partial one) falls on the same place of the paper.
    if (cut_end_ == y_) y_ -= CUT_THICKNESS;
    ensure_rows(y_ + CUT_THICKNESS);
    const int bridge_start = (width_ - PARTIAL_CUT_BRIDGE) / 2;
    for (int x = 0; x < width_ && drawing_; ++x) {
        if ((x % (CUT_DASH + CUT_GAP)) >= CUT_DASH) continue;
        if (partial && x >= bridge_start && x < bridge_start + PARTIAL_CUT_BRIDGE) continue;
        for (int t = 0; t < CUT_THICKNESS; ++t) set_dot(x, y_ + t);
    }
    if (advance(CUT_THICKNESS)) cut_end_ = y_;
}

bool PaperStrip::print_image(std::string_view rows, std::size_t row_bytes, std::size_t height, int x0, int sx, int sy) {
    const int count = static_cast<int>(rows.size() / row_bytes);
    const int top = y_;
    if (!advance(static_cast<int>(height) * sy)) return false;
    ensure_rows(top + count * sy);
    if (!drawing_) return true;
    // Dots past the paper's edge are not printed.
    const std::size_t visible_bytes = std::min(row_bytes, static_cast<std::size_t>((width_ + 7) / 8 - x0 / 8));
    for (int r = 0; r < count; ++r) {
        const auto* src = reinterpret_cast<const unsigned char*>(rows.data()) + r * row_bytes;
        for (int dy = 0; dy < sy; ++dy) {
            const int y = top + r * sy + dy;
            if (sx == 1 && x0 % 8 == 0) {
                std::uint8_t* dst = row(y) + x0 / 8;
                for (std::size_t k = 0; k < visible_bytes; ++k) dst[k] |= src[k];
                continue;
            }
            for (std::size_t k = 0; k < row_bytes; ++k) {
                if (src[k] == 0) continue;
                for (int bit = 0; bit < 8; ++bit) {
                    if (!(src[k] & (0x80 >> bit))) continue;
                    const int x = x0 + (static_cast<int>(k) * 8 + bit) * sx;
                    for (int dx = 0; dx < sx; ++dx) set_dot(x + dx, y);
                }
            }
        }
    }
    return true;
}

int PaperStrip::picture_height() const { return std::max(1, stopped_ ? MAX_PICTURE_HEIGHT : y_); }

int PaperStrip::rows_needed() const { return std::max(rows_touched_, picture_height()); }

DotImage PaperStrip::take_picture() {
    grow(picture_height());
    return std::move(image_);
}

}  // namespace vellora
