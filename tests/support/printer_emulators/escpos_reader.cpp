#include "support/printer_emulators/escpos_reader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "escpos/byte_hex.h"
#include "support/printer_emulators/job_reader.h"

namespace vellora::testing {

namespace {

using namespace control;

class EscPosReader : public JobReader {
public:
    EscPosReader(std::string_view job, const EscPosPrinter& printer)
        : JobReader(job, printer.tables), printer_(printer) {
        initialize();
    }

private:
    void command(unsigned char b) override {
        if (b == ESC) {
            esc();
        } else if (b == GS) {
            gs();
        } else if (b == FS) {
            fs();
        } else if (b == DLE) {
            dle();
        } else if (b == LF) {
            paper_.line_feed();
        } else if (b == CR) {
            // Ignored while automatic line feed is off (the default).
        } else if (b < 0x20) {
            fault("control byte " + byte_hex(b));
        } else {
            character(b);
        }
    }

    void initialize() {
        paper_.drop_line();
        paper_.reset_style();
        reset_table();
        chinese_ = printer_.chinese_mode_after_init;
    }

    // In Chinese mode a byte from 80 on is the first of a two-byte character.
    void character(unsigned char b) {
        if (!chinese_ || b < 0x80) {
            print_byte(b);
            return;
        }
        const auto second = in_.byte();
        const char two[] = {static_cast<char>(b), static_cast<char>(second.value_or(0))};
        const auto text = second ? decode_bytes("GB18030", std::string_view(two, 2)) : std::nullopt;
        if (!text) fault("no Chinese character for " + hex(std::string_view(two, second ? 2 : 1)));
        paper_.text(text ? std::string_view(*text) : MISSING_CHARACTER);
    }

    void esc() {
        const auto c = arg("ESC");
        if (!c) return;
        switch (*c) {
            case '@': initialize(); return;
            case 't': select_table("ESC t"); return;
            case GS:
                if (printer_.star_code_page_command && in_.peek() == 't') {
                    in_.next();
                    select_table("ESC GS t");
                } else {
                    fault("unknown ESC 1D");
                }
                return;
            case 'a': {
                const auto n = small_arg("ESC a", 2);
                if (!n) return;
                if (!paper_.at_line_start()) {
                    fault("ESC a within a line: ignored");
                } else {
                    paper_.align = static_cast<Align>(*n);
                }
                return;
            }
            case 'E':
                if (const auto n = arg("ESC E")) paper_.bold = (*n & 1) != 0;
                return;
            case '!':
                // One byte for several modes: emphasis and size set here and
                // by ESC E / GS ! are the same modes; the last command wins.
                if (const auto n = arg("ESC !")) {
                    paper_.bold = (*n & 0x08) != 0;
                    paper_.height = (*n & 0x10) ? 2 : 1;
                    paper_.width = (*n & 0x20) ? 2 : 1;
                }
                return;
            case 'd':
                if (const auto n = arg("ESC d")) paper_.feed_lines(*n);
                return;
            case 'J':
                arg("ESC J");
                paper_.end_line();
                return;
            case 'p': {
                const auto bytes = args("ESC p", 3);
                if (!bytes) return;
                const auto m = static_cast<unsigned char>((*bytes)[0]);
                paper_.add(DrawerPulse{(m == 0 || m == '0') ? 1 : 2, 2 * static_cast<unsigned char>((*bytes)[1]),
                                       2 * static_cast<unsigned char>((*bytes)[2])});
                return;
            }
            case 'R':
                if (const auto n = arg("ESC R"); n && *n != 0)
                    fault("ESC R " + std::to_string(*n) + ": international set not read");
                return;
            case '2': return;
            case '-':
            case 'G':
            case 'M':
            case '3':
            case ' ':
            case '{':
            case 'V':
            case 'r':
            case '=':
                arg("ESC setting");  // underline, double strike, font, spacing, rotation, colour
                return;
            default: fault("unknown ESC " + byte_hex(*c)); return;
        }
    }

    void gs() {
        const auto c = arg("GS");
        if (!c) return;
        switch (*c) {
            case '!':
                if (const auto n = arg("GS !")) {
                    paper_.width = ((*n >> 4) & 0x07) + 1;
                    paper_.height = (*n & 0x07) + 1;
                }
                return;
            case 'V': cut(); return;
            case 'v': raster(); return;
            case '(': function(); return;
            case 'k': barcode(); return;
            case 'h':
            case 'w':
            case 'H':
            case 'f':
            case 'a':
            case 'I':
            case 'r':
            case 'B':
            case 'b':
                arg("GS setting");  // barcode settings, status, reverse, smoothing
                return;
            case 'L':
            case 'W': args("GS margin", 2); return;
            default: fault("unknown GS " + byte_hex(*c)); return;
        }
    }

    void fs() {
        const auto c = arg("FS");
        if (!c) return;
        if (*c == '.') {
            chinese_ = false;
        } else if (*c == '&') {
            chinese_ = true;
        } else {
            fault("unknown FS " + byte_hex(*c));
        }
    }

    void dle() {
        const auto c = arg("DLE");
        if (!c) return;
        if (*c == 0x04 || *c == 0x05) {
            arg("DLE status");  // answered at once, prints nothing
        } else {
            fault("unknown DLE " + byte_hex(*c));
        }
    }

    void cut() {
        const auto m = arg("GS V");
        if (!m) return;
        std::optional<CutKind> kind;
        bool feed = false;
        switch (*m) {
            case 0:
            case '0': kind = CutKind::full; break;
            case 1:
            case '1': kind = CutKind::partial; break;
            case 65:
            case 97:
            case 103:
                kind = CutKind::full;
                feed = true;
                break;
            case 66:
            case 98:
            case 104:
                kind = CutKind::partial;
                feed = true;
                break;
            default: fault("GS V " + std::to_string(*m)); return;
        }
        if (feed && !arg("GS V n")) return;
        paper_.add(Cut{*kind});
    }

    // GS v 0 m xL xH yL yH, then y rows of x bytes, the leftmost dot in
    // each byte's top bit; m doubles the width (1), the height (2) or both.
    void raster() {
        const auto bytes = args("GS v", 6);
        if (!bytes) return;
        const auto u = [&](int i) { return static_cast<int>(static_cast<unsigned char>((*bytes)[i])); };
        if (u(0) != '0' || (u(1) & ~0x30) > 3) {
            fault("GS v " + hex(bytes->substr(0, 2)));
            return;
        }
        const int mode = u(1) & 0x03;
        const int row_bytes = u(2) + 256 * u(3);
        const int rows = u(4) + 256 * u(5);
        const auto data = args("GS v 0 data", static_cast<std::size_t>(row_bytes) * rows);
        if (!data) return;
        const int sx = (mode & 1) ? 2 : 1, sy = (mode & 2) ? 2 : 1;
        Picture picture{row_bytes * 8 * sx, rows * sy, paper_.align, {}};
        picture.dots.resize(static_cast<std::size_t>(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::string_view row = data->substr(static_cast<std::size_t>(y / sy * row_bytes));
                picture.dots[static_cast<std::size_t>(y * picture.width + x)] = packed_dot(row, x / sx);
            }
        paper_.add(std::move(picture));
    }

    // GS ( fn pL pH and p bytes; only the QR code functions (GS ( k, cn 49)
    // print anything here.
    void function() {
        const auto fn = arg("GS (");
        if (!fn) return;
        const auto length = count16("GS (");
        if (!length) return;
        const auto body = args("GS ( data", *length);
        if (!body) return;
        if (*fn != 'k' || body->size() < 2 || (*body)[0] != '1') {
            fault("GS ( " + byte_hex(*fn) + " not read");
            return;
        }
        const char qr_fn = (*body)[1];
        if (qr_fn == 'P') {
            qr_data_ = std::string(body->substr(std::min<std::size_t>(3, body->size())));  // after m = 48
        } else if (qr_fn == 'Q') {
            if (!qr_data_) {
                fault("QR code printed with no data stored");
                return;
            }
            paper_.add(PrintedCode{PrintedCode::qr, 0, *qr_data_, paper_.align});
        } else if (qr_fn != 'A' && qr_fn != 'C' && qr_fn != 'E' && qr_fn != 'R') {
            fault("GS ( k QR function " + byte_hex(static_cast<unsigned char>(qr_fn)));
        }
    }

    // GS k m: m 0-6 with data up to NUL, m 65-79 with its length first.
    void barcode() {
        const auto m = arg("GS k");
        if (!m) return;
        std::optional<std::string_view> data;
        if (*m <= 6) {
            data = in_.until('\0');
        } else if (*m >= 65 && *m <= 79) {
            const auto n = arg("GS k n");
            if (!n) return;
            data = in_.take(*n);
        } else {
            fault("GS k " + std::to_string(*m));
            return;
        }
        if (!data) {
            fault("GS k data cut off");
            return;
        }
        paper_.add(PrintedCode{PrintedCode::barcode, *m, std::string(*data), paper_.align});
    }

    const EscPosPrinter& printer_;
    bool chinese_ = false;
    std::optional<std::string> qr_data_;
};

}  // namespace

PrintedJob read_escpos(std::string_view job, const EscPosPrinter& printer) { return EscPosReader(job, printer).read(); }

}  // namespace vellora::testing
