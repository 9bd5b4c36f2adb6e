#include "escpos/star_line_encoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "escpos/barcode_symbol.h"
#include "escpos/command_reader.h"

namespace vellora {

// Why a translation: there is one composer and one command reader, and the
// composed ESC/POS job is what the preview draws and the tests read. A Star
// Line job is that job unit by unit in Star's words, so a section type, a
// layout rule or a fix in the composer reaches Star printers unchanged, and
// each command language needs only its encoder.

namespace {

constexpr char ESC_CHAR = '\x1b';
constexpr char GS_CHAR = '\x1d';
constexpr char RS_CHAR = '\x1e';

// ESC k prints 24 dot rows at a time; ESC I then feeds them (n/8 mm, one
// dot row each at 8 dots per mm). That ESC k leaves the feed to the command
// after it, as the other bit image commands do, is our reading of the
// manual's table, not confirmed on a printer.
constexpr int BAND_ROWS = 24;
// Star magnifies characters six times at most (ESC i h w, 0 to 5).
constexpr int MOST_MAGNIFICATION = 6;
// The two line spacings of Line Mode: ESC 0 (3 mm, 24 dots) and ESC z 1
// (4 mm, 32 dots); ESC/POS spacings are taken to the nearer.
constexpr int SPACING_3_MM = 24;
constexpr int SPACING_4_MM = 32;

struct Style {
    bool bold = false;
    int width = 1;
    int height = 1;
    bool underline = false;
    bool font_b = false;
    bool reverse = false;
    bool operator==(const Style&) const = default;
};

// 0 to `most`, given as the number or as its ASCII digit; nothing for any
// other byte.
std::optional<int> small_number(unsigned char n, int most) {
    const int value = n >= '0' ? n - '0' : n;
    if (value < 0 || value > most) return std::nullopt;
    return value;
}

unsigned char param_byte(std::string_view bytes, std::size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
}

// Star's system number (ESC b n1) for each of our barcode formats.
char star_barcode_system(BarcodeFormat format) {
    switch (format) {
        case BarcodeFormat::upca: return 1;
        case BarcodeFormat::ean8: return 2;
        case BarcodeFormat::ean13: return 3;
        case BarcodeFormat::code39: return 4;
        case BarcodeFormat::itf: return 5;
        case BarcodeFormat::code128: return 6;
    }
    return 6;
}

class StarLineWriter {
public:
    StarLineWriter(std::span<const CodePageNumber> job_tables, const PrinterProfile& printer, Paper paper)
        : job_tables_(job_tables), printer_(printer), paper_dots_(print_width(printer, paper).dots) {}

    void run(std::string_view job);
    StarLineJob finish() { return {std::move(out_), dropped_}; }

private:
    void text(std::string_view bytes);
    void command(const EscposUnit& unit);
    void esc_command(unsigned char c, unsigned char n, const EscposUnit& unit);
    void gs_command(unsigned char c, unsigned char n, const EscposUnit& unit);
    void cuts(const CutPlace& place);
    void code_page(unsigned char n);
    void picture(const EscposUnit& unit);
    void qr_function(std::string_view body);
    void barcode(const EscposUnit& unit);
    void write_style();
    void drop() { ++dropped_; }

    std::span<const CodePageNumber> job_tables_;
    const PrinterProfile& printer_;
    const int paper_dots_;
    Bytes out_;
    Style wanted_;   // as the ESC/POS job has set it
    Style written_;  // as the Star printer has it
    int align_ = 0;
    bool line_open_ = false;  // characters since the last line feed
    int bar_height_ = 162;    // GS h, GS w, GS H, as the printer keeps them
    int bar_module_ = 3;
    int bar_hri_ = 0;
    int dropped_ = 0;
};

void StarLineWriter::run(std::string_view job) {
    for (std::size_t i = 0; i < job.size();) {
        if (const auto place = read_cut_place(job, i)) {
            cuts(*place);
            continue;
        }
        const EscposUnit unit = read_escpos_unit(job, i);
        i += unit.bytes.size();
        if (unit.kind == EscposUnit::Kind::text)
            text(unit.bytes);
        else
            command(unit);
    }
}

// Printable bytes and HT pass as they are (the same code page is selected);
// LF too. CR does nothing on an ESC/POS printer as shipped, while a Star
// memory switch can make it a line feed: it is left out. Other control
// bytes are Star commands (BEL opens the drawer): dropped.
void StarLineWriter::text(std::string_view bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20) {
            if (!line_open_) write_style();
            line_open_ = true;
            out_ += c;
        } else if (b == '\n') {
            out_ += c;
            line_open_ = false;
        } else if (b == '\t') {
            out_ += c;
        } else if (b != '\r') {
            drop();
        }
    }
}

void StarLineWriter::command(const EscposUnit& unit) {
    if (unit.kind != EscposUnit::Kind::command || !unit.complete) {
        drop();
        return;
    }
    const std::string_view head = unit.head;
    const unsigned char n = param_byte(unit.parameters, 0);
    if (head == "\x1d(k") {
        qr_function(unit.data);
    } else if (head == "\x1dk") {
        barcode(unit);
    } else if (head == "\x1dv0") {
        picture(unit);
    } else if (head.size() == 2 && head[0] == ESC_CHAR) {
        esc_command(static_cast<unsigned char>(head[1]), n, unit);
    } else if (head.size() == 2 && head[0] == GS_CHAR) {
        gs_command(static_cast<unsigned char>(head[1]), n, unit);
    } else {
        drop();
    }
}

void StarLineWriter::esc_command(unsigned char c, unsigned char n, const EscposUnit& unit) {
    switch (c) {
        case '@':
            out_ += "\x1b@";
            wanted_ = written_ = Style{};
            align_ = 0;
            line_open_ = false;
            return;
        case 't': code_page(n); return;
        case 'E': wanted_.bold = (n & 1) != 0; return;
        case '!':
            wanted_.font_b = (n & 0x01) != 0;
            wanted_.bold = (n & 0x08) != 0;
            wanted_.height = (n & 0x10) ? 2 : 1;
            wanted_.width = (n & 0x20) ? 2 : 1;
            wanted_.underline = (n & 0x80) != 0;
            return;
        case '-':
            if (const auto u = small_number(n, 2)) {
                wanted_.underline = *u != 0;  // Star has one underline thickness
                return;
            }
            break;
        case 'M':
            if (const auto font = small_number(n, 1)) {
                wanted_.font_b = *font == 1;
                return;
            }
            break;
        case 'a': {
            // Justification counts only at the start of a line.
            const auto value = small_number(n, 2);
            if (!value || line_open_) break;
            align_ = *value;
            out_ += Bytes{ESC_CHAR, GS_CHAR, 'a', static_cast<char>(align_)};
            return;
        }
        case 'd':
            // ESC d n prints the line and feeds n lines: n line feeds. (Star's
            // ESC d is a cut, and its ESC a a feed.)
            out_.append(n, '\n');
            line_open_ = false;
            return;
        case 'J':
            out_ += Bytes{ESC_CHAR, 'I', static_cast<char>(n)};  // n dot rows
            line_open_ = false;
            return;
        case '2':
        case '3': {
            const int dots = c == '2' ? 30 : n;
            out_ += dots * 2 < SPACING_3_MM + SPACING_4_MM ? Bytes{ESC_CHAR, '0'} : Bytes{ESC_CHAR, 'z', '\x01'};
            return;
        }
        case 'p': out_ += drawer_pulse(printer_, unit.parameters); return;
        default: break;
    }
    drop();
}

void StarLineWriter::gs_command(unsigned char c, unsigned char n, const EscposUnit&) {
    switch (c) {
        case '!':
            if ((n & 0x88) != 0) break;
            wanted_.width = std::min((n >> 4) + 1, MOST_MAGNIFICATION);
            wanted_.height = std::min((n & 0x07) + 1, MOST_MAGNIFICATION);
            return;
        case 'B': wanted_.reverse = (n & 1) != 0; return;
        case 'h': bar_height_ = n; return;
        case 'w': bar_module_ = n; return;
        case 'H': bar_hri_ = n; return;
        default: break;
    }
    drop();
}

// One Star cut for the cuts at one place: Star's feed to the cutter would
// cut a blank piece off the second time.
void StarLineWriter::cuts(const CutPlace& place) {
    // As on the ESC/POS printer, a cut happens at the start of a line only.
    if (line_open_) {
        dropped_ += place.commands;
        return;
    }
    dropped_ += place.unknown;
    if (place.commands == place.unknown) return;
    if (place.feed_dots > 0) out_ += Bytes{ESC_CHAR, 'I', static_cast<char>(place.feed_dots)};
    // ESC d n: 0 full, 1 partial where the paper is; 2 and 3 feed to the
    // cutter first. The profile's cut is its feed and full cut.
    if (place.full && place.feed)
        out_ += printer_.cut;
    else
        out_ += Bytes{ESC_CHAR, 'd', static_cast<char>((place.full ? 0 : 1) + (place.feed ? 2 : 0))};
}

// ESC t n of the job, read with its numbering, then Star's number for that
// page (PC858 for PC850, which Star lacks: they differ only at D5).
void StarLineWriter::code_page(unsigned char n) {
    const auto entry =
        std::find_if(job_tables_.begin(), job_tables_.end(), [n](const CodePageNumber& e) { return e.number == n; });
    if (entry == job_tables_.end()) {
        drop();
        return;
    }
    std::optional<int> number = code_page_number(printer_, entry->page);
    if (!number && entry->page == CodePage::pc850) number = code_page_number(printer_, CodePage::pc858);
    if (!number || printer_.code_page_command.empty()) {
        drop();
        return;
    }
    out_ += printer_.code_page_command;
    out_ += static_cast<char>(*number);
}

// GS v 0 m xL xH yL yH: placed across the paper by the justification, as the
// ESC/POS printer places it, then printed in bands of ESC k n1 0 and 24 rows
// of n1 bytes, each band fed by ESC I 24. Star's own alignment never has to
// place a picture, as each one is as wide as the paper.
void StarLineWriter::picture(const EscposUnit& unit) {
    const std::string_view p = unit.parameters;
    const unsigned m = param_byte(p, 0) & 3u;
    const std::size_t row_bytes = param_byte(p, 1) | (param_byte(p, 2) << 8);
    const std::size_t height = param_byte(p, 3) | (param_byte(p, 4) << 8);
    if (line_open_ || row_bytes == 0 || unit.data.size() < row_bytes * height) {
        drop();
        return;
    }
    const int sx = (m & 1) ? 2 : 1;
    const int sy = (m & 2) ? 2 : 1;
    const int used = static_cast<int>(row_bytes) * 8 * sx;
    const int x0 = align_ == 1   ? std::max(0, (paper_dots_ - used) / 2)
                   : align_ == 2 ? std::max(0, paper_dots_ - used)
                                 : 0;
    const std::size_t paper_bytes = static_cast<std::size_t>(paper_dots_ + 7) / 8;
    const std::size_t rows = height * static_cast<std::size_t>(sy);
    const std::size_t bands = (rows + BAND_ROWS - 1) / BAND_ROWS;
    std::vector<std::uint8_t> placed(bands * BAND_ROWS * paper_bytes);
    for (std::size_t r = 0; r < height; ++r) {
        const std::string_view src = unit.data.substr(r * row_bytes, row_bytes);
        for (std::size_t k = 0; k < row_bytes; ++k) {
            const auto byte = static_cast<unsigned char>(src[k]);
            for (int bit = 0; byte != 0 && bit < 8; ++bit) {
                if (!(byte & (0x80 >> bit))) continue;
                for (int dx = 0; dx < sx; ++dx) {
                    const int x = x0 + (static_cast<int>(k) * 8 + bit) * sx + dx;
                    if (x >= paper_dots_) continue;  // past the paper's edge: not printed
                    for (int dy = 0; dy < sy; ++dy)
                        placed[(r * sy + dy) * paper_bytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
        }
    }
    for (std::size_t band = 0; band < bands; ++band) {
        const auto* top = reinterpret_cast<const char*>(placed.data() + band * BAND_ROWS * paper_bytes);
        const std::string_view rows_of_band(top, BAND_ROWS * paper_bytes);
        // A blank band is only fed.
        if (rows_of_band.find_first_not_of('\0') != std::string_view::npos) {
            out_ += Bytes{ESC_CHAR, 'k', static_cast<char>(paper_bytes), '\0'};
            out_ += rows_of_band;
        }
        out_ += Bytes{ESC_CHAR, 'I', static_cast<char>(BAND_ROWS)};
    }
}

// GS ( k cn fn for QR codes (cn 49): model, cell size, error correction,
// the data and printing, as ESC GS y.
void StarLineWriter::qr_function(std::string_view body) {
    if (!printer_.native_qr || body.size() < 2 || body[0] != '1') {
        drop();
        return;
    }
    const unsigned char n = param_byte(body, 2);
    const Bytes head{ESC_CHAR, GS_CHAR, 'y'};
    switch (body[1]) {
        case 'A':  // n 49 model 1, 50 model 2
            if (n == 49 || n == 50) {
                out_ += head + Bytes{'S', '0', static_cast<char>(n - 48)};
                return;
            }
            break;
        case 'C':  // cell size, 1 to 8 dots on Star
            out_ += head + Bytes{'S', '2', static_cast<char>(std::clamp<int>(n, 1, 8))};
            return;
        case 'E':  // n 48 to 51: L, M, Q, H
            if (n >= 48 && n <= 51) {
                out_ += head + Bytes{'S', '1', static_cast<char>(n - 48)};
                return;
            }
            break;
        case 'P': {  // m 48, then the data
            const std::string_view data = body.substr(std::min<std::size_t>(3, body.size()));
            out_ += head + Bytes{'D', '1', '\0', static_cast<char>(data.size() & 0xFF),
                                 static_cast<char>((data.size() >> 8) & 0xFF)};
            out_ += data;
            return;
        }
        case 'Q': out_ += head + 'P'; return;
        default: break;
    }
    drop();
}

// GS k m: the same data in ESC b n1 n2 n3 n4 ... RS. n2: 2 prints the
// digits under the bars, 1 none, a line fed after both; n3: module widths
// 2, 3 or 4 dots as 1, 2, 3; n4: height in dots.
void StarLineWriter::barcode(const EscposUnit& unit) {
    const auto code =
        printer_.native_barcodes ? barcode_from_command(param_byte(unit.parameters, 0), unit.data) : std::nullopt;
    if (!code || line_open_) {
        drop();
        return;
    }
    out_ += Bytes{ESC_CHAR,
                  'b',
                  star_barcode_system(code->first),
                  static_cast<char>(bar_hri_ == 0 ? 1 : 2),
                  static_cast<char>(std::clamp(bar_module_ - 1, 1, 3)),
                  static_cast<char>(std::clamp(bar_height_, 1, 255))};
    out_ += code->second;
    out_ += RS_CHAR;
}

// Star's commands for what differs from the printer's style; written just
// before the characters they apply to.
void StarLineWriter::write_style() {
    if (wanted_.bold != written_.bold) out_ += Bytes{ESC_CHAR, wanted_.bold ? 'E' : 'F'};
    if (wanted_.width != written_.width || wanted_.height != written_.height)
        out_ += Bytes{ESC_CHAR, 'i', static_cast<char>(wanted_.height - 1), static_cast<char>(wanted_.width - 1)};
    if (wanted_.underline != written_.underline) out_ += Bytes{ESC_CHAR, '-', wanted_.underline ? '\x01' : '\0'};
    if (wanted_.font_b != written_.font_b) out_ += Bytes{ESC_CHAR, RS_CHAR, 'F', wanted_.font_b ? '\x01' : '\0'};
    if (wanted_.reverse != written_.reverse) out_ += Bytes{ESC_CHAR, wanted_.reverse ? '4' : '5'};
    written_ = wanted_;
}

}  // namespace

std::optional<CutPlace> read_cut_place(std::string_view job, std::size_t& at) {
    std::optional<CutPlace> place;
    while (at < job.size()) {
        const EscposUnit unit = read_escpos_unit(job, at);
        if (unit.kind != EscposUnit::Kind::command || !unit.complete || unit.head != "\x1dV") break;
        at += unit.bytes.size();
        if (!place) place.emplace();
        ++place->commands;
        const unsigned char m = param_byte(unit.parameters, 0);
        if (m == 65 || m == 66) {
            place->feed = true;
            place->feed_dots = std::max<int>(place->feed_dots, param_byte(unit.parameters, 1));
            place->full = place->full || m == 65;
        } else if (m == 0 || m == '0' || m == 1 || m == '1') {
            place->full = place->full || m == 0 || m == '0';
        } else {
            ++place->unknown;
        }
    }
    return place;
}

Bytes drawer_pulse(const PrinterProfile& printer, std::string_view esc_p_parameters) {
    const unsigned char m = param_byte(esc_p_parameters, 0);
    return drawer_command(printer.drawer, m == 1 || m == '1' ? 5 : 2, 2 * param_byte(esc_p_parameters, 1),
                          2 * param_byte(esc_p_parameters, 2));
}

StarLineJob star_line_job(std::string_view escpos_job, std::span<const CodePageNumber> job_tables,
                          const PrinterProfile& printer, Paper paper) {
    StarLineWriter writer(job_tables, printer, paper);
    writer.run(escpos_job);
    return writer.finish();
}

}  // namespace vellora
