#include "preview/star_raster_encoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "escpos/command_reader.h"
#include "escpos/star_line_encoder.h"
#include "preview/escpos_render.h"

namespace vellora {

namespace {

// ESC * r E: what ESC FF EOT does at the end of a page.
constexpr int END_FEED_FULL_CUT = 9;
constexpr int END_FEED_PARTIAL_CUT = 13;
// Blank rows skipped by one ESC * r Y: the manual's bound is not in our
// facts, and a byte's range stays within any.
constexpr int MOST_SKIPPED_ROWS = 255;

constexpr std::string_view RASTER_RESET = "\x1b*rR";
constexpr std::string_view RASTER_ENTER = "\x1b*rA";
constexpr std::string_view RASTER_LEAVE = "\x1b*rB";

// ESC * r X n NUL, n in ASCII decimal digits.
Bytes raster_setting(char letter, int n) { return "\x1b*r" + std::string(1, letter) + std::to_string(n) + '\0'; }

// Something the printer does between two dot rows of the picture.
struct PaperEvent {
    int row = 0;       // the rows above it come first
    int cut_rows = 0;  // a cut: the preview's cut line just above `row`, not printed
    int end_mode = 0;  // a cut: its ESC * r E mode
    Bytes pulse;       // a drawer pulse
};

std::size_t row_bytes(const DotImage& image) { return static_cast<std::size_t>(image.width + 7) / 8; }

// Byte k of dot row y, without the spare bits past the picture's width.
std::uint8_t dots_at(const DotImage& image, int y, std::size_t k) {
    const std::uint8_t byte = image.dots[static_cast<std::size_t>(y) * image.stride + k];
    const int past = static_cast<int>(k + 1) * 8 - image.width;
    return past > 0 ? static_cast<std::uint8_t>(byte & (0xFF << past)) : byte;
}

bool same_rows(const DotImage& a, int a_top, const DotImage& b, int b_top, int rows) {
    for (int r = 0; r < rows; ++r)
        for (std::size_t k = 0; k < row_bytes(a); ++k)
            if (dots_at(a, a_top + r, k) != dots_at(b, b_top + r, k)) return false;
    return true;
}

// The dashed lines the preview draws for a lone full and a lone partial cut.
struct CutLines {
    DotImage full;
    DotImage partial;
};

CutLines cut_lines(int width) {
    return {render_escpos(std::string_view("\x1dV\x00", 3), width).image,
            render_escpos(std::string_view("\x1dV\x01", 3), width).image};
}

// Whether the rows just above `row` are a cut line: a cut the preview has
// drawn there (it draws none within a line, as printers cut only at the
// start of one).
bool cut_line_above(const DotImage& image, int row, const CutLines& lines) {
    const int rows = lines.full.height;
    if (row < rows || row > image.height) return false;
    return same_rows(image, row - rows, lines.full, 0, rows) || same_rows(image, row - rows, lines.partial, 0, rows);
}

// The job's cuts and drawer pulses, and the picture's row at each: the
// height the preview draws of the job as far as there.
std::vector<PaperEvent> paper_events(std::string_view job, const PrinterProfile& printer, const DotImage& image) {
    const auto rows_after = [&](std::size_t end) {
        return end >= job.size() ? image.height : render_escpos(job.substr(0, end), image.width).image.height;
    };
    std::vector<PaperEvent> events;
    std::optional<CutLines> lines;
    for (std::size_t i = 0; i < job.size();) {
        if (const auto place = read_cut_place(job, i)) {
            if (place->commands == place->unknown) continue;
            if (!lines) lines = cut_lines(image.width);
            const int row = rows_after(i);
            if (cut_line_above(image, row, *lines))
                events.push_back({row, lines->full.height, place->full ? END_FEED_FULL_CUT : END_FEED_PARTIAL_CUT, {}});
            continue;
        }
        const EscposUnit unit = read_escpos_unit(job, i);
        i += unit.bytes.size();
        if (unit.kind == EscposUnit::Kind::command && unit.complete && unit.head == "\x1bp")
            events.push_back({rows_after(i), 0, 0, drawer_pulse(printer, unit.parameters)});
    }
    return events;
}

// Dot rows as "b n1 n2" and the bytes up to the last black dot; blank rows
// are counted and skipped with ESC * r Y before the next printed row or cut.
class RowWriter {
public:
    RowWriter(const DotImage& image, Bytes& out) : image_(image), out_(out) {}

    void print(int from, int to) {
        for (int y = from; y < to; ++y) {
            std::size_t length = row_bytes(image_);
            while (length > 0 && dots_at(image_, y, length - 1) == 0) --length;
            if (length == 0) {
                ++blank_;
                continue;
            }
            skip_blank();
            out_ += 'b';
            out_ += static_cast<char>(length & 0xFF);
            out_ += static_cast<char>(length >> 8);
            for (std::size_t k = 0; k < length; ++k) out_ += static_cast<char>(dots_at(image_, y, k));
            printed_ = true;
        }
    }
    void skip_blank() {
        for (; blank_ > 0; blank_ -= std::min(blank_, MOST_SKIPPED_ROWS))
            out_ += raster_setting('Y', std::min(blank_, MOST_SKIPPED_ROWS));
    }
    // Black dots since the page began.
    bool printed() const { return printed_; }
    void end_page() {
        skip_blank();
        printed_ = false;
    }

private:
    const DotImage& image_;
    Bytes& out_;
    int blank_ = 0;
    bool printed_ = false;
};

}  // namespace

Bytes star_raster_job(std::string_view escpos_job, const PrinterProfile& printer, Paper paper) {
    const ReceiptPicture picture = render_escpos(escpos_job, print_width(printer, paper).dots);
    const DotImage& image = picture.image;
    const std::vector<PaperEvent> events = paper_events(escpos_job, printer, image);

    int mode = END_FEED_FULL_CUT;
    const auto first_cut = std::find_if(events.begin(), events.end(), [](const PaperEvent& e) { return e.cut_rows; });
    if (first_cut != events.end()) mode = first_cut->end_mode;
    Bytes out;
    out += RASTER_RESET;
    out += RASTER_ENTER;
    out += raster_setting('P', 0);  // continuous paper
    out += raster_setting('E', mode);

    RowWriter rows(image, out);
    int next = 0;
    bool cut_last = false;
    for (const PaperEvent& event : events) {
        rows.print(next, std::clamp(event.row - event.cut_rows, next, image.height));
        next = std::max(next, event.row);
        if (event.cut_rows == 0) {
            rows.skip_blank();
            out += event.pulse;
            continue;
        }
        rows.end_page();
        if (event.end_mode != mode) out += raster_setting('E', mode = event.end_mode);
        out += printer.cut;
        cut_last = true;
    }
    // What follows the last cut is printed and cut at the end, unless it is
    // blank paper (a raster printer would cut it off as an empty piece).
    rows.print(next, image.height);
    if (!cut_last || rows.printed()) {
        rows.end_page();
        out += printer.cut;
    }
    out += RASTER_LEAVE;
    return out;
}

}  // namespace vellora
