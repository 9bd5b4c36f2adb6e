#include "preview/escpos_render.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "escpos/command_reader.h"
#include "preview/code_drawing.h"
#include "preview/font_a.h"
#include "preview/font_b.h"

namespace vellora {

namespace {

// Default line spacing of 8-dot-per-mm printers (ESC 2): 30 dots, 3.75 mm.
constexpr int LINE_SPACING = 30;
// Default horizontal tab stops: every 8 Font A characters.
constexpr int TAB_STOP = 8 * FONT_A_WIDTH;
// The code page table whose glyphs we have; jobs select it in their opening.
constexpr int TABLE_CP858 = 14;
// Cut line: dashes of 8 dots with gaps of 4, 2 dots thick. A partial cut
// leaves the middle of the paper uncut, as the cutter does.
constexpr int CUT_DASH = 8;
constexpr int CUT_GAP = 4;
constexpr int CUT_THICKNESS = 2;
constexpr int PARTIAL_CUT_BRIDGE = 32;

// A byte of a table other than code page 858 above 7F: we have no glyph for
// it, so it prints as an outlined box rather than as a guess.
constexpr std::uint16_t BOX_ROWS[FONT_A_HEIGHT] = {
    0, 0, 0, 0, 0x7FE0, 0x4020, 0x4020, 0x4020, 0x4020, 0x4020, 0x4020, 0x4020,
    0x4020, 0x4020, 0x4020, 0x4020, 0x4020, 0x4020, 0x7FE0, 0, 0, 0, 0, 0};

// The rows of a glyph that hold ink: from `first` to before `end`.
struct InkRows {
    std::uint8_t first = 0;
    std::uint8_t end = 0;
};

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
        for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = ink_rows(glyph(static_cast<unsigned char>(b)), height);
        return t;
    };
    if (font_b) {
        static const Table font_b_ink = table(font_b_glyph, FONT_B_HEIGHT);
        return font_b_ink[byte];
    }
    static const Table font_a_ink = table(font_a_glyph, FONT_A_HEIGHT);
    return font_a_ink[byte];
}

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

// Runs a job once to measure it (how many rows it touches, nothing drawn),
// or to draw it into rows allocated up front, so that a long receipt is not
// copied again and again while it grows.
class Renderer {
public:
    Renderer(int paper_width, std::optional<int> rows_to_draw) : paper_(std::max(paper_width, FONT_A_WIDTH)) {
        image_.width = paper_;
        // Two spare bytes: a glyph drawn at the right edge spills up to 16 bits.
        image_.stride = static_cast<std::size_t>((paper_ + 7) / 8 + 2);
        if (rows_to_draw) {
            drawing_ = true;
            ensure_rows(*rows_to_draw);
        }
    }

    void run(std::string_view job);
    // Rows the picture needs: every row drawn, and the picture's own height.
    int rows_needed() const { return std::max(rows_touched_, picture_height()); }
    ReceiptPicture finish();

private:
    bool command(const EscposUnit& unit);
    void set_tab_stops(std::string_view stops);
    void tab();
    bool code_symbol(const EscposUnit& unit);
    void raster(const EscposUnit& unit);
    void select_modes(unsigned char n);
    void character(unsigned char byte);
    void print_line(std::optional<int> feed = std::nullopt);
    void print_and_feed(int lines);
    void cut(bool partial);
    bool advance(int dots);

    std::uint8_t* row(int y) { return image_.dots.data() + static_cast<std::size_t>(y) * image_.stride; }
    void ensure_rows(int end) {
        rows_touched_ = std::max(rows_touched_, end);
        if (drawing_ && end > image_.height) {
            image_.height = end;
            image_.dots.resize(static_cast<std::size_t>(end) * image_.stride);
        }
    }
    void set_dot(int x, int y) {
        if (x >= 0 && x < paper_) row(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    void draw_char(const PlacedChar& c, int x, int top);
    int justified_x(int used) const {
        if (justification_ == 1) return std::max(0, (paper_ - used) / 2);
        if (justification_ == 2) return std::max(0, paper_ - used);
        return 0;
    }

    // Everything that prints is drawn: the pieces of paper between cuts, and
    // what follows the last cut as far as the paper has come out.
    int picture_height() const { return std::max(1, stopped_ ? MAX_PICTURE_HEIGHT : y_); }

    const int paper_;
    bool drawing_ = false;
    int rows_touched_ = 0;
    DotImage image_;
    int y_ = 0;  // top of the next line
    bool emphasis_ = false;
    int width_factor_ = 1;
    int height_factor_ = 1;
    int justification_ = 0;
    int table_ = TABLE_CP858;
    int underline_ = 0;
    bool reverse_ = false;
    bool font_b_ = false;
    int line_spacing_ = LINE_SPACING;
    std::vector<int> tab_stops_;  // in dots; empty: the default stops
    bool tabs_cleared_ = false;
    std::vector<PlacedChar> line_;
    int line_width_ = 0;
    std::optional<int> cut_end_;
    int skipped_ = 0;
    int wrapped_ = 0;
    bool stopped_ = false;
    CodeSymbols symbols_;
};

void Renderer::run(std::string_view job) {
    for (std::size_t i = 0; i < job.size() && !stopped_;) {
        const EscposUnit unit = read_escpos_unit(job, i);
        i += unit.bytes.size();
        if (unit.kind != EscposUnit::Kind::text) {
            if (!command(unit)) break;
            continue;
        }
        for (const char byte : unit.bytes) {
            if (stopped_) break;
            const auto b = static_cast<unsigned char>(byte);
            if (b == '\t') {
                tab();
            } else if (b == '\n') {
                print_and_feed(1);
            } else if (b == '\r') {
                // carriage return: no effect while automatic line feed is off
            } else if (b < 0x20) {
                ++skipped_;
            } else {
                character(b);
            }
        }
    }
}

// One command; false when the job ends inside it, or the paper stopped.
// Commands of known length that draw nothing are passed over whole, an
// unknown ESC, GS or FS command by its two bytes.
bool Renderer::command(const EscposUnit& unit) {
    if (unit.kind == EscposUnit::Kind::unknown) {
        ++skipped_;
        return unit.complete;
    }
    const std::string_view head = unit.head;
    if (head == "\x1d(k" || head == "\x1dk") return code_symbol(unit);
    if (head == "\x1dv0") {
        raster(unit);
        return !stopped_;
    }
    if (!unit.complete) {
        ++skipped_;
        return false;
    }
    if (head == "\x1b" "D") {
        set_tab_stops(unit.parameters);
        return true;
    }
    const CommandLength length = unit.command->length;
    const auto lead = static_cast<unsigned char>(head[0]);
    if ((length != CommandLength::fixed && length != CommandLength::cut) || (lead != 0x1B && lead != 0x1D)) {
        ++skipped_;
        return true;
    }
    const bool esc = lead == 0x1B;
    const auto c = static_cast<unsigned char>(head[1]);
    const unsigned char n = unit.parameters.empty() ? 0 : static_cast<unsigned char>(unit.parameters[0]);

    if (esc) {
        switch (c) {
            case '@':
                line_.clear();
                line_width_ = 0;
                emphasis_ = false;
                width_factor_ = height_factor_ = 1;
                justification_ = 0;
                underline_ = 0;
                reverse_ = false;
                font_b_ = false;
                line_spacing_ = LINE_SPACING;
                tab_stops_.clear();
                tabs_cleared_ = false;
                // The character table stays: the power-on table is a printer
                // setting, and every job we compose selects its own.
                return true;
            case 't': table_ = n; return true;
            case 'E': emphasis_ = (n & 1) != 0; return true;
            case '!': select_modes(n); return true;
            case 'a':
                // Justification counts only at the start of a line.
                if (line_.empty() && (n <= 2 || (n >= '0' && n <= '2'))) {
                    justification_ = n % '0';
                    return true;
                }
                break;
            case 'd': print_and_feed(n); return true;
            case '-':
                if (n <= 2 || (n >= '0' && n <= '2')) {
                    underline_ = n % '0';
                    return true;
                }
                break;
            case 'M':
                if (n <= 1 || n == '0' || n == '1') {
                    font_b_ = (n & 1) != 0;
                    return true;
                }
                break;  // Font C and others: not drawn
            case '3': line_spacing_ = n; return true;
            case '2': line_spacing_ = LINE_SPACING; return true;
            case 'J': print_line(n); return true;
            default: break;
        }
    } else {
        if (symbols_.set(c, n)) return true;
        switch (c) {
            case '!':
                if ((n & 0x88) == 0) {
                    width_factor_ = (n >> 4) + 1;
                    height_factor_ = (n & 0x07) + 1;
                    return true;
                }
                break;
            case 'B': reverse_ = (n & 1) != 0; return true;
            case 'V': {
                // A cut happens at the start of a line only.
                if (!line_.empty()) break;
                const unsigned char m = n;
                if (m == 65 || m == 66) {
                    // GS V m n: feed by n dots to the cut (the distance from
                    // the head to the cutter is the printer's own, not drawn).
                    if (!advance(static_cast<unsigned char>(unit.parameters[1]))) return false;
                    cut(m == 66);
                    return true;
                }
                if (m == 0 || m == 48 || m == 1 || m == 49) {
                    cut(m == 1 || m == 49);
                    return true;
                }
                break;
            }
            default: break;
        }
    }
    ++skipped_;
    return true;
}

// GS ( k and GS k: QR code functions and barcodes, drawn as rasters.
bool Renderer::code_symbol(const EscposUnit& unit) {
    const CodeSymbols::Step step = symbols_.take(unit.bytes, paper_);
    if (!unit.complete || !step.understood) ++skipped_;
    if (!unit.complete) return false;
    if (step.raster) raster(read_escpos_unit(*step.raster, 0));
    return !stopped_;
}

// ESC n: bit 0 Font B, bit 3 emphasis, bit 4 double height, bit 5 double
// width, bit 7 underline. Emphasis and underline are each one setting with
// ESC E and ESC -: the last command received wins.
void Renderer::select_modes(unsigned char n) {
    font_b_ = (n & 0x01) != 0;
    underline_ = (n & 0x80) ? 1 : 0;
    emphasis_ = (n & 0x08) != 0;
    height_factor_ = (n & 0x10) ? 2 : 1;
    width_factor_ = (n & 0x20) ? 2 : 1;
}

// GS v 0 m xL xH yL yH and the raster rows, placed by the justification.
void Renderer::raster(const EscposUnit& unit) {
    const std::string_view p = unit.parameters;
    if (p.size() < 5) {
        ++skipped_;
        return;
    }
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(p[k]); };
    const unsigned m = at(0) & 3u;
    const std::size_t row_bytes = at(1) | (at(2) << 8);
    const std::size_t height = at(3) | (at(4) << 8);
    const std::size_t available = unit.data.size();
    // A raster image prints only from the start of a line.
    if (!line_.empty() || row_bytes == 0) {
        ++skipped_;
        return;
    }
    const int sx = (m & 1) ? 2 : 1;
    const int sy = (m & 2) ? 2 : 1;
    const int rows = static_cast<int>(available / row_bytes);
    const int shown_width = static_cast<int>(row_bytes) * 8 * sx;
    const int x0 = justified_x(shown_width);
    const int top = y_;
    if (!advance(static_cast<int>(height) * sy)) return;
    ensure_rows(top + rows * sy);
    if (!drawing_) return;
    // Dots past the paper's edge are not printed.
    const std::size_t visible_bytes = std::min(row_bytes, static_cast<std::size_t>((paper_ + 7) / 8 - x0 / 8));
    for (int r = 0; r < rows; ++r) {
        const auto* src = reinterpret_cast<const unsigned char*>(unit.data.data()) + r * row_bytes;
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
}

void Renderer::character(unsigned char byte) {
    const int cell_width = font_b_ ? FONT_B_WIDTH : FONT_A_WIDTH;
    const int cell_height = font_b_ ? FONT_B_HEIGHT : FONT_A_HEIGHT;
    const int w = cell_width * width_factor_;
    if (line_width_ + w > paper_ && line_width_ > 0) {  // the line is full
        ++wrapped_;
        print_and_feed(1);
    }
    if (stopped_) return;
    const bool boxed = byte >= 0x80 && table_ != TABLE_CP858;
    const std::uint16_t* rows = boxed     ? (font_b_ ? BOX_ROWS + 4 : BOX_ROWS)
                                : font_b_ ? font_b_glyph(byte)
                                          : font_a_glyph(byte);
    const InkRows ink = boxed ? ink_rows(rows, cell_height) : glyph_ink(font_b_, byte);
    line_.push_back({rows, ink, line_width_, static_cast<std::uint8_t>(width_factor_),
                     static_cast<std::uint8_t>(height_factor_), emphasis_, static_cast<std::uint8_t>(cell_width),
                     static_cast<std::uint8_t>(cell_height), static_cast<std::uint8_t>(underline_), reverse_});
    line_width_ += w;
}

// ESC D: stops in columns of the current font, rising; a stop not above
// the one before it ends the list. ESC D NUL clears them all.
void Renderer::set_tab_stops(std::string_view stops) {
    tab_stops_.clear();
    const int column = font_b_ ? FONT_B_WIDTH : FONT_A_WIDTH;
    int last = 0;
    for (const char s : stops) {
        const int stop = static_cast<unsigned char>(s);
        if (stop <= last) break;
        tab_stops_.push_back(stop * column);
        last = stop;
    }
    tabs_cleared_ = tab_stops_.empty();
}

// HT: blank paper to the next stop; ignored when there is none on the line.
void Renderer::tab() {
    int next = 0;
    if (tab_stops_.empty() && !tabs_cleared_) {
        next = (line_width_ / TAB_STOP + 1) * TAB_STOP;
    } else {
        for (const int stop : tab_stops_)
            if (stop > line_width_) {
                next = stop;
                break;
            }
    }
    if (next > 0 && next <= paper_) line_width_ = next;
}

void Renderer::draw_char(const PlacedChar& c, int x, int top) {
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
        if (emphasis) bits |= bits >> 1;  // emphasis widens every stroke by one dot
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
        const std::size_t stride = image_.stride;
        std::uint8_t* p = row(top + first) + (x >> 3);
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
                for (int dx = 0; dx < width_factor; ++dx) set_dot(x + col * width_factor + dx, y);
            }
        }
    }
}

// Prints the line buffer: characters on a common baseline, placed by the
// justification; the paper then moves by the line spacing or the tallest
// character, whichever is more.
// With `feed` (ESC J), the paper moves by that many dots instead.
void Renderer::print_line(std::optional<int> feed) {
    if (line_.empty()) {
        line_width_ = 0;
        advance(feed.value_or(line_spacing_));
        return;
    }
    int line_height = 0;
    for (const PlacedChar& c : line_) line_height = std::max(line_height, c.cell_height * c.height_factor);
    const int x0 = justified_x(line_width_);
    const int top = y_;
    if (advance(feed.value_or(std::max(line_spacing_, line_height)))) {
        ensure_rows(top + line_height);
        for (const PlacedChar& c : line_) {
            if (!drawing_) break;
            draw_char(c, x0 + c.x, top + line_height - c.cell_height * c.height_factor);
        }
    }
    line_.clear();
    line_width_ = 0;
}

// LF is print_and_feed(1); ESC d n prints the buffer and feeds n lines in all.
void Renderer::print_and_feed(int lines) {
    if (lines == 0) {
        if (!line_.empty()) print_line();
        return;
    }
    print_line();
    for (int k = 1; k < lines && !stopped_; ++k) advance(line_spacing_);
}

void Renderer::cut(bool partial) {
    // A cut straight after another (the job closing sends a full and a
    // partial one) falls on the same place of the paper.
    if (cut_end_ == y_) y_ -= CUT_THICKNESS;
    ensure_rows(y_ + CUT_THICKNESS);
    const int bridge_start = (paper_ - PARTIAL_CUT_BRIDGE) / 2;
    for (int x = 0; x < paper_ && drawing_; ++x) {
        if ((x % (CUT_DASH + CUT_GAP)) >= CUT_DASH) continue;
        if (partial && x >= bridge_start && x < bridge_start + PARTIAL_CUT_BRIDGE) continue;
        for (int t = 0; t < CUT_THICKNESS; ++t) set_dot(x, y_ + t);
    }
    if (advance(CUT_THICKNESS)) cut_end_ = y_;
}

// Moves the paper; false, and rendering stops, past the longest picture.
bool Renderer::advance(int dots) {
    if (y_ + dots > MAX_PICTURE_HEIGHT) {
        y_ = MAX_PICTURE_HEIGHT;
        stopped_ = true;
        return false;
    }
    y_ += dots;
    return true;
}

ReceiptPicture Renderer::finish() {
    ReceiptPicture picture;
    picture.truncated = stopped_;
    const int height = picture_height();
    image_.height = height;
    image_.dots.resize(static_cast<std::size_t>(height) * image_.stride);
    picture.image = std::move(image_);
    picture.skipped_commands = skipped_;
    picture.wrapped_lines = wrapped_;
    return picture;
}

}  // namespace

int paper_dots(std::string_view printer_width) {
    return printer_width == "80mm" ? PAPER_80MM_DOTS : PAPER_58MM_DOTS;
}

ReceiptPicture render_escpos(std::string_view job, int paper_width_dots) {
    Renderer measure(paper_width_dots, std::nullopt);
    measure.run(job);
    Renderer renderer(paper_width_dots, measure.rows_needed());
    renderer.run(job);
    return renderer.finish();
}

}  // namespace vellora
