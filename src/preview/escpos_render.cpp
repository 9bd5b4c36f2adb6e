#include "preview/escpos_render.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "escpos/command_reader.h"
#include "preview/code_drawing.h"
#include "preview/paper_strip.h"
#include "preview/text_line.h"

namespace vellora {

namespace {

// Default line spacing of 8-dot-per-mm printers (ESC 2): 30 dots, 3.75 mm.
constexpr int LINE_SPACING = 30;
// The code page table whose glyphs we have; jobs select it in their opening.
constexpr int TABLE_CP858 = 14;

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;

// What a printer does with a job: its text and commands, read unit by unit,
// change the print modes, fill the line and move the paper.
class Renderer {
public:
    Renderer(int paper_width, std::optional<int> rows_to_draw) : paper_(paper_width, rows_to_draw) {}

    void run(std::string_view job);
    int rows_needed() const { return paper_.rows_needed(); }
    ReceiptPicture finish();

private:
    void text(std::string_view bytes);
    bool command(const EscposUnit& unit);
    bool esc_command(unsigned char c, std::string_view parameters);
    bool gs_command(unsigned char c, std::string_view parameters);
    bool code_symbol(const EscposUnit& unit);
    void raster(const EscposUnit& unit);
    void select_modes(unsigned char n);
    void characters(std::string_view run);
    void print_line(std::optional<int> feed = std::nullopt);
    void print_and_feed(int lines);
    int justified_x(int used) const {
        if (justification_ == 1) return std::max(0, (paper_.width() - used) / 2);
        if (justification_ == 2) return std::max(0, paper_.width() - used);
        return 0;
    }

    PaperStrip paper_;
    TextLine line_;
    CharStyle style_;
    int justification_ = 0;
    int table_ = TABLE_CP858;
    int line_spacing_ = LINE_SPACING;
    int skipped_ = 0;
    int wrapped_ = 0;
    CodeSymbols symbols_;
};

void Renderer::run(std::string_view job) {
    for (std::size_t i = 0; i < job.size() && !paper_.stopped();) {
        const EscposUnit unit = read_escpos_unit(job, i);
        i += unit.bytes.size();
        if (unit.kind == EscposUnit::Kind::text)
            text(unit.bytes);
        else if (!command(unit))
            break;
    }
}

void Renderer::text(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && !paper_.stopped()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20) {
            std::size_t end = i + 1;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20) ++end;
            characters(bytes.substr(i, end - i));
            i = end;
            continue;
        }
        if (b == '\t') {
            line_.tab(paper_.width());
        } else if (b == '\n') {
            print_and_feed(1);
        } else if (b != '\r') {  // carriage return: no effect while automatic line feed is off
            ++skipped_;
        }
        ++i;
    }
}

// Printable characters, on as many lines as they take.
void Renderer::characters(std::string_view run) {
    while (true) {
        run.remove_prefix(line_.add_fitting(run, style_, table_ != TABLE_CP858, paper_.width()));
        if (run.empty()) return;
        ++wrapped_;  // the line is full
        print_and_feed(1);
        if (paper_.stopped()) return;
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
        return !paper_.stopped();
    }
    if (!unit.complete) {
        ++skipped_;
        return false;
    }
    const CommandLength length = unit.command->length;
    bool drawn = false;
    if (head ==
        "\x1b"
        "D") {
        line_.set_tab_stops(unit.parameters, style_.cell_width());
        drawn = true;
    } else if (length == CommandLength::fixed || length == CommandLength::cut) {
        const unsigned char lead = static_cast<unsigned char>(head[0]);
        if (lead == ESC)
            drawn = esc_command(static_cast<unsigned char>(head[1]), unit.parameters);
        else if (lead == GS)
            drawn = gs_command(static_cast<unsigned char>(head[1]), unit.parameters);
    }
    if (!drawn) ++skipped_;
    return true;
}

// ESC c with its parameters; false for one that is not drawn.
bool Renderer::esc_command(unsigned char c, std::string_view parameters) {
    const unsigned char n = parameters.empty() ? 0 : static_cast<unsigned char>(parameters[0]);
    switch (c) {
        case '@':
            line_.clear();
            line_.reset_tab_stops();
            style_ = CharStyle{};
            justification_ = 0;
            line_spacing_ = LINE_SPACING;
            // The character table stays: the power-on table is a printer
            // setting, and every job we compose selects its own.
            return true;
        case 't': table_ = n; return true;
        case 'E': style_.emphasis = (n & 1) != 0; return true;
        case '!': select_modes(n); return true;
        case 'a':
            // Justification counts only at the start of a line.
            if (line_.empty() && (n <= 2 || (n >= '0' && n <= '2'))) {
                justification_ = n % '0';
                return true;
            }
            return false;
        case 'd': print_and_feed(n); return true;
        case '-':
            if (n <= 2 || (n >= '0' && n <= '2')) {
                style_.underline = n % '0';
                return true;
            }
            return false;
        case 'M':
            if (n <= 1 || n == '0' || n == '1') {
                style_.font_b = (n & 1) != 0;
                return true;
            }
            return false;  // Font C and others: not drawn
        case '3': line_spacing_ = n; return true;
        case '2': line_spacing_ = LINE_SPACING; return true;
        case 'J': print_line(n); return true;
        default: return false;
    }
}

// GS c with its parameters; false for one that is not drawn.
bool Renderer::gs_command(unsigned char c, std::string_view parameters) {
    const unsigned char n = parameters.empty() ? 0 : static_cast<unsigned char>(parameters[0]);
    if (symbols_.set(c, n)) return true;
    switch (c) {
        case '!':
            if ((n & 0x88) == 0) {
                style_.width_factor = (n >> 4) + 1;
                style_.height_factor = (n & 0x07) + 1;
                return true;
            }
            return false;
        case 'B': style_.reverse = (n & 1) != 0; return true;
        case 'V': {
            // A cut happens at the start of a line only.
            if (!line_.empty()) return false;
            const unsigned char m = n;
            if (m == 65 || m == 66) {
                // GS V m n: feed by n dots to the cut (the distance from
                // the head to the cutter is the printer's own, not drawn).
                if (paper_.advance(static_cast<unsigned char>(parameters[1]))) paper_.cut(m == 66);
                return true;
            }
            if (m == 0 || m == 48 || m == 1 || m == 49) {
                paper_.cut(m == 1 || m == 49);
                return true;
            }
            return false;
        }
        default: return false;
    }
}

// GS ( k and GS k: QR code functions and barcodes, drawn as rasters.
bool Renderer::code_symbol(const EscposUnit& unit) {
    const CodeSymbols::Step step = symbols_.take(unit.bytes, paper_.width());
    if (!unit.complete || !step.understood) ++skipped_;
    if (!unit.complete) return false;
    if (step.raster) raster(read_escpos_unit(*step.raster, 0));
    return !paper_.stopped();
}

// ESC ! n: bit 0 Font B, bit 3 emphasis, bit 4 double height, bit 5 double
// width, bit 7 underline. Emphasis and underline are each one setting with
// ESC E and ESC -: the last command received wins.
void Renderer::select_modes(unsigned char n) {
    style_.font_b = (n & 0x01) != 0;
    style_.underline = (n & 0x80) ? 1 : 0;
    style_.emphasis = (n & 0x08) != 0;
    style_.height_factor = (n & 0x10) ? 2 : 1;
    style_.width_factor = (n & 0x20) ? 2 : 1;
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
    // A raster image prints only from the start of a line.
    if (!line_.empty() || row_bytes == 0) {
        ++skipped_;
        return;
    }
    const int sx = (m & 1) ? 2 : 1;
    const int sy = (m & 2) ? 2 : 1;
    paper_.print_image(unit.data, row_bytes, height, justified_x(static_cast<int>(row_bytes) * 8 * sx), sx, sy);
}

// Prints the line buffer: characters on a common baseline, placed by the
// justification; the paper then moves by the line spacing or the tallest
// character, whichever is more.
// With `feed` (ESC J), the paper moves by that many dots instead.
void Renderer::print_line(std::optional<int> feed) {
    if (line_.empty()) {
        line_.clear();
        paper_.advance(feed.value_or(line_spacing_));
        return;
    }
    const int height = line_.height();
    const int x0 = justified_x(line_.width());
    const int top = paper_.y();
    if (paper_.advance(feed.value_or(std::max(line_spacing_, height)))) {
        paper_.ensure_rows(top + height);
        line_.draw(paper_, x0, top + height);
    }
    line_.clear();
}

// LF is print_and_feed(1); ESC d n prints the buffer and feeds n lines in all.
void Renderer::print_and_feed(int lines) {
    if (lines == 0) {
        if (!line_.empty()) print_line();
        return;
    }
    print_line();
    for (int k = 1; k < lines && !paper_.stopped(); ++k) paper_.advance(line_spacing_);
}

ReceiptPicture Renderer::finish() {
    ReceiptPicture picture;
    picture.truncated = paper_.stopped();
    picture.image = paper_.take_picture();
    picture.skipped_commands = skipped_;
    picture.wrapped_lines = wrapped_;
    return picture;
}

}  // namespace

ReceiptPicture render_escpos(std::string_view job, int paper_width_dots) {
    Renderer measure(paper_width_dots, std::nullopt);
    measure.run(job);
    Renderer renderer(paper_width_dots, measure.rows_needed());
    renderer.run(job);
    return renderer.finish();
}

}  // namespace vellora
