#include "preview/text_line.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "preview/font_a.h"
#include "preview/font_b.h"

namespace vellora {

namespace {

// Default horizontal tab stops: every 8 Font A characters.
constexpr int TAB_STOP = 8 * FONT_A_WIDTH;

// A byte of a table other than code page 858 above 7F: we have no glyph for
// it, so it prints as an outlined box rather than as a guess.
constexpr std::uint16_t BOX_ROWS[FONT_A_HEIGHT] = {0,      0,      0,      0,      0x7FE0, 0x4020, 0x4020, 0x4020,
                                                   0x4020, 0x4020, 0x4020, 0x4020, 0x4020, 0x4020, 0x4020, 0x4020,
                                                   0x4020, 0x4020, 0x7FE0, 0,      0,      0,      0,      0};

InkRows ink_rows(const std::uint16_t* rows, int height) {
    int first = 0;
    while (first < height && rows[first] == 0) ++first;
    if (first == height) return {};
    int end = height;
    while (rows[end - 1] == 0) --end;
    return {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(end)};
}

// Found once per font, when the font is first used: most rows of a cell
// are blank, and a space has none.
InkRows glyph_ink(bool font_b, unsigned char byte) {
    using Table = std::array<InkRows, 256>;
    const auto table = [](const std::uint16_t* (*glyph)(unsigned char), int height) {
        Table t;
        for (int b = 0; b < 256; ++b)
            t[static_cast<std::size_t>(b)] = ink_rows(glyph(static_cast<unsigned char>(b)), height);
        return t;
    };
    if (font_b) {
        static const Table font_b_ink = table(font_b_glyph, FONT_B_HEIGHT);
        return font_b_ink[byte];
    }
    static const Table font_a_ink = table(font_a_glyph, FONT_A_HEIGHT);
    return font_a_ink[byte];
}

void draw_char(PaperStrip& paper, const PlacedChar& c, int x, int top) {
    // The character is read into locals once: stores into the picture may
    // alias anything, and would make it read again for every row.
    const std::uint16_t* glyph = c.rows;
    const int height = c.cell_height;
    const int underline_from = c.cell_height - c.underline;
    const bool emphasis = c.emphasis;
    const bool reverse = c.reverse;
    const int width_factor = c.width_factor;
    const int height_factor = c.height_factor;
    const auto cell = static_cast<std::uint32_t>(0xFFFF0000u >> c.cell_width) & 0xFFFFu;
    const auto row_bits = [&](int r) {
        std::uint32_t bits = glyph[r];
        if (emphasis) bits |= bits >> 1;        // emphasis widens every stroke by one dot
        if (r >= underline_from) bits |= cell;  // the cell's last rows, across it
        if (reverse) bits = ~bits & cell;
        return bits;
    };
    if (width_factor == 1 && height_factor == 1) {
        // Bit 15 lands on dot x; the row's spare bytes take any spill. Only
        // the glyph's inked rows, unless underline or reverse ink the others;
        // within them a row without ink adds nothing, which costs less than
        // testing for it.
        const bool glyph_only = !reverse && underline_from == height;
        const int first = glyph_only ? c.ink.first : 0;
        const int end = glyph_only ? c.ink.end : height;
        const int shift = 16 - (x & 7);
        const std::size_t stride = paper.stride();
        std::uint8_t* p = paper.row(top + first) + (x >> 3);
        for (int r = first; r < end; ++r, p += stride) {
            const std::uint32_t shifted = row_bits(r) << shift;
            p[0] |= static_cast<std::uint8_t>(shifted >> 24);
            p[1] |= static_cast<std::uint8_t>(shifted >> 16);
            p[2] |= static_cast<std::uint8_t>(shifted >> 8);
        }
        return;
    }
    for (int r = 0; r < height; ++r) {
        const std::uint32_t bits = row_bits(r);
        if (bits == 0) continue;
        for (int dy = 0; dy < height_factor; ++dy) {
            const int y = top + r * height_factor + dy;
            for (int col = 0; col < 16; ++col) {
                if (!(bits & (0x8000u >> col))) continue;
                for (int dx = 0; dx < width_factor; ++dx) paper.set_dot(x + col * width_factor + dx, y);
            }
        }
    }
}

}  // namespace

int CharStyle::cell_width() const { return font_b ? FONT_B_WIDTH : FONT_A_WIDTH; }

std::size_t TextLine::add_fitting(std::string_view text, const CharStyle& style, bool other_table, int paper_width) {
    const bool font_b = style.font_b;
    const int cell_height = font_b ? FONT_B_HEIGHT : FONT_A_HEIGHT;
    const int advance = style.advance();
    std::size_t placed = 0;
    for (; placed < text.size(); ++placed) {
        if (width_ + advance > paper_width && width_ > 0) break;
        const auto byte = static_cast<unsigned char>(text[placed]);
        const bool boxed = byte >= 0x80 && other_table;
        const std::uint16_t* rows = boxed    ? (font_b ? BOX_ROWS + 4 : BOX_ROWS)
                                    : font_b ? font_b_glyph(byte)
                                             : font_a_glyph(byte);
        const InkRows ink = boxed ? ink_rows(rows, cell_height) : glyph_ink(font_b, byte);
        chars_.push_back({rows, ink, width_, static_cast<std::uint8_t>(style.width_factor),
                          static_cast<std::uint8_t>(style.height_factor), style.emphasis,
                          static_cast<std::uint8_t>(style.cell_width()), static_cast<std::uint8_t>(cell_height),
                          static_cast<std::uint8_t>(style.underline), style.reverse});
        width_ += advance;
    }
    if (placed > 0) height_ = std::max(height_, cell_height * style.height_factor);
    return placed;
}

void TextLine::set_tab_stops(std::string_view stops, int column) {
    tab_stops_.clear();
    int last = 0;
    for (const char s : stops) {
        const int stop = static_cast<unsigned char>(s);
        if (stop <= last) break;
        tab_stops_.push_back(stop * column);
        last = stop;
    }
    tabs_cleared_ = tab_stops_.empty();
}

void TextLine::reset_tab_stops() {
    tab_stops_.clear();
    tabs_cleared_ = false;
}

void TextLine::tab(int paper_width) {
    int next = 0;
    if (tab_stops_.empty() && !tabs_cleared_) {
        next = (width_ / TAB_STOP + 1) * TAB_STOP;
    } else {
        for (const int stop : tab_stops_)
            if (stop > width_) {
                next = stop;
                break;
            }
    }
    if (next > 0 && next <= paper_width) width_ = next;
}

void TextLine::draw(PaperStrip& paper, int x, int baseline) const {
    if (!paper.drawing()) return;
    for (const PlacedChar& c : chars_) draw_char(paper, c, x + c.x, baseline - c.cell_height * c.height_factor);
}

void TextLine::clear() {
    chars_.clear();
    width_ = 0;
    height_ = 0;
}

}  // namespace vellora
