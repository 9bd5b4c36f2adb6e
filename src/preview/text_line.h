#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "preview/paper_strip.h"

namespace vellora {

// The print modes a character is printed with, as the last commands set them.
struct CharStyle {
    bool font_b = false;
    bool emphasis = false;
    int width_factor = 1;
    int height_factor = 1;
    int underline = 0;  // dots thick
    bool reverse = false;

    int cell_width() const;
    int advance() const { return cell_width() * width_factor; }  // dots taken on the line
};

// The rows of a glyph that hold ink: from `first` to before `end`.
struct InkRows {
    std::uint8_t first = 0;
    std::uint8_t end = 0;
};

// A character in the line buffer, with what it needs to be drawn.
struct PlacedChar {
    const std::uint16_t* rows;
    InkRows ink;
    int x;  // from the start of the line
    std::uint8_t width_factor;
    std::uint8_t height_factor;
    bool emphasis;
    std::uint8_t cell_width;
    std::uint8_t cell_height;
    std::uint8_t underline;  // dots thick
    bool reverse;            // white on black
};

// The printer's line buffer: characters placed from the start of the line,
// and the horizontal tab stops that move along it.
class TextLine {
public:
    bool empty() const { return chars_.empty(); }
    int width() const { return width_; }  // dots used
    // Places characters from the front of `text` (bytes from 20 up) while
    // they fit in `paper_width`; on an empty line the first always does.
    // Returns how many it placed: fewer than all when the line is full.
    // `other_table`: the bytes above 7F are of a table other than code page
    // 858, we have no glyphs for them and they print as outlined boxes.
    std::size_t add_fitting(std::string_view text, const CharStyle& style, bool other_table, int paper_width);
    // HT: blank paper to the next stop; ignored when there is none on the line.
    void tab(int paper_width);
    // ESC D: stops in columns of `column` dots, rising; a stop not above the
    // one before it ends the list. No stops at all clears them.
    void set_tab_stops(std::string_view stops, int column);
    void reset_tab_stops();                 // the default stops, every 8 Font A characters
    int height() const { return height_; }  // of the tallest character
    // The characters on a common baseline, the line's bottom row being
    // `baseline` - 1, from x.
    void draw(PaperStrip& paper, int x, int baseline) const;
    void clear();

private:
    std::vector<PlacedChar> chars_;
    int width_ = 0;
    int height_ = 0;
    std::vector<int> tab_stops_;  // in dots; empty: the default stops
    bool tabs_cleared_ = false;
};

}  // namespace vellora
