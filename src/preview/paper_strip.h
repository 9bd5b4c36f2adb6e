#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "preview/dot_image.h"

namespace vellora {

// The paper a job prints on, as far as it has come out of the printer: its
// dots, where the next line starts, and the cuts. A job is run over it once
// to measure it (how many rows it touches, nothing drawn), then again to draw
// into rows allocated up front, so that a long receipt is not copied again
// and again while it grows.
class PaperStrip {
public:
    // Measures without `rows_to_draw`, draws into that many rows with it.
    PaperStrip(int width, std::optional<int> rows_to_draw);

    int width() const { return width_; }
    int y() const { return y_; }  // top of the next line
    bool drawing() const { return drawing_; }
    // The paper went past MAX_PICTURE_HEIGHT: nothing more is printed.
    bool stopped() const { return stopped_; }

    // Moves the paper; false, and the paper stops, past the longest picture.
    bool advance(int dots);
    // Rows up to before `end` are printed on.
    void ensure_rows(int end) {
        rows_touched_ = end > rows_touched_ ? end : rows_touched_;
        if (drawing_ && end > image_.height) grow(end);
    }
    std::uint8_t* row(int y) { return image_.dots.data() + static_cast<std::size_t>(y) * image_.stride; }
    std::size_t stride() const { return image_.stride; }
    void set_dot(int x, int y) {
        if (x >= 0 && x < width_) row(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }

    // A dashed line across the paper; a partial cut leaves its middle uncut.
    void cut(bool partial);
    // An image of `height` rows of `row_bytes` bytes, of which `rows` holds
    // those that came, at x from the top of the next line, each dot sx wide
    // and sy tall; the paper moves past the whole image. False when that
    // goes past the longest picture.
    bool print_image(std::string_view rows, std::size_t row_bytes, std::size_t height, int x, int sx, int sy);

    // Rows the picture needs: every row drawn, and the picture's own height.
    int rows_needed() const;
    // The picture: the pieces of paper between cuts, and what follows the
    // last cut as far as the paper has come out.
    DotImage take_picture();

private:
    void grow(int rows);
    int picture_height() const;

    const int width_;
    bool drawing_ = false;
    int rows_touched_ = 0;
    DotImage image_;
    int y_ = 0;
    std::optional<int> cut_end_;
    bool stopped_ = false;
};

}  // namespace vellora
