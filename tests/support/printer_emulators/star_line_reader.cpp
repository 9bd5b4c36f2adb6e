#include "support/printer_emulators/star_line_reader.h"

#include <string>

#include "support/printer_emulators/job_reader.h"

namespace vellora::testing {

namespace {

using namespace control;

// Size arguments: 0..5 for x1..x6, bytes or ASCII digits alike.
std::optional<int> magnification(unsigned char n) {
    const int value = n >= '0' ? n - '0' : n;
    if (value < 0 || value > 5) return std::nullopt;
    return value + 1;
}

class StarLineReader : public JobReader {
public:
    StarLineReader(std::string_view job, const StarLinePrinter& printer) : JobReader(job, printer.tables) {
        initialize();
    }

private:
    void command(unsigned char b) override {
        switch (b) {
            case ESC: esc(); break;
            case LF: paper_.line_feed(); break;
            case CR: break;  // a line feed only when a memory switch says so
            case SO: paper_.width = 2; break;
            case DC4: paper_.width = 1; break;
            case BEL:
            case FS: paper_.add(DrawerPulse{1, pulse_on_ms_, pulse_off_ms_}); break;
            case SUB:
            case EM: paper_.add(DrawerPulse{2, 200, -1}); break;  // a fixed pulse
            case CAN:
                paper_.drop_line();
                initialize();
                break;
            case ENQ:
            case EOT: break;  // status questions
            default:
                if (b < 0x20) {
                    fault("control byte " + byte_hex(b));
                } else {
                    print_byte(b);
                }
        }
    }

    void initialize() {
        paper_.reset_style();
        reset_table();
    }

    void esc() {
        const auto c = arg("ESC");
        if (!c) return;
        switch (*c) {
            case '@':
                paper_.end_line();  // prints what is buffered first
                initialize();
                return;
            case GS: esc_gs(); return;
            case RS: args("ESC RS", 2); return;  // ASB, font, density, speed
            case ACK:
                if (const auto n = arg("ESC ACK"); n && *n != 0x01 && *n != CAN) fault("ESC ACK " + byte_hex(*n));
                return;
            case 'R':
                if (const auto n = arg("ESC R"); n && *n != 0 && *n != '0')
                    fault("ESC R " + std::to_string(*n) + ": international set not read");
                return;
            case 'E': paper_.bold = true; return;
            case 'F': paper_.bold = false; return;
            case 'i': {
                const auto bytes = args("ESC i", 2);
                if (!bytes) return;
                const auto h = magnification(static_cast<unsigned char>((*bytes)[0]));
                const auto w = magnification(static_cast<unsigned char>((*bytes)[1]));
                if (!h || !w) {
                    fault("ESC i out of range: ignored");
                    return;
                }
                paper_.height = *h;
                paper_.width = *w;
                return;
            }
            case 'W':
            case 'h': {
                const auto n = arg("ESC W/h");
                if (!n) return;
                const auto m = magnification(*n);
                if (!m) {
                    fault("ESC W/h out of range: ignored");
                } else {
                    (*c == 'W' ? paper_.width : paper_.height) = *m;
                }
                return;
            }
            case SO: paper_.height = 2; return;
            case DC4: paper_.height = 1; return;
            case 'a':
                // Feeds n lines (Epson's ESC a is an alignment).
                if (const auto n = arg("ESC a")) paper_.feed_lines(*n);
                return;
            case 'd': cut(); return;
            case 'J':
            case 'I':
                arg("ESC J/I");
                paper_.end_line();
                return;
            case BEL: {
                const auto bytes = args("ESC BEL", 2);
                if (!bytes) return;
                pulse_on_ms_ = 10 * static_cast<unsigned char>((*bytes)[0]);
                pulse_off_ms_ = 10 * static_cast<unsigned char>((*bytes)[1]);
                return;
            }
            case 'k': picture(); return;
            case 'b': barcode(); return;
            case 't': args("ESC t", 2); return;  // 1-byte Kanji spacing: two arguments
            case '-':
            case '_':
            case 'z': arg("ESC setting"); return;  // underline, upper line, spacing
            case '4':
            case '5':
            case '0':
            case 'M':
            case 'P':
            case ':':
            case 'g': return;  // inverse, pitch
            default: fault("unknown ESC " + byte_hex(*c)); return;
        }
    }

    void esc_gs() {
        const auto c = arg("ESC GS");
        if (!c) return;
        switch (*c) {
            case 't': select_table("ESC GS t"); return;
            case 'a':
                if (const auto n = small_arg("ESC GS a", 2)) paper_.align = static_cast<Align>(*n);
                return;
            case 'y': qr(); return;
            case BEL: args("ESC GS BEL", 3); return;   // buzzer
            case 0x03: args("ESC GS ETX", 3); return;  // print-end counter
            default: fault("unknown ESC GS " + byte_hex(*c)); return;
        }
    }

    // ESC d n: 0 full and 1 partial cut where the paper is; 2 and 3 feed to
    // the cutter first (Epson's ESC d is a feed).
    void cut() {
        if (const auto n = small_arg("ESC d", 3)) paper_.add(Cut{*n % 2 == 0 ? CutKind::full : CutKind::partial});
    }

    // ESC k n1 n2: a 24-dot-high picture, n1 bytes wide, in k = n1 x 24
    // bytes; read as 24 rows of n1 bytes, the leftmost dot in the top bit.
    void picture() {
        const auto size = args("ESC k", 2);
        if (!size) return;
        const int row_bytes = static_cast<unsigned char>((*size)[0]);
        if ((*size)[1] != 0) fault("ESC k n2 not 0");
        const auto data = args("ESC k data", static_cast<std::size_t>(row_bytes) * 24);
        if (!data) return;
        Picture image{row_bytes * 8, 24, paper_.align, {}};
        image.dots.resize(static_cast<std::size_t>(image.width) * 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::string_view row = data->substr(static_cast<std::size_t>(y * row_bytes));
                image.dots[static_cast<std::size_t>(y * image.width + x)] = packed_dot(row, x);
            }
        paper_.add(std::move(image));
    }

    // ESC b n1 n2 n3 n4, the data, RS.
    void barcode() {
        const auto settings = args("ESC b", 4);
        if (!settings) return;
        const auto data = in_.until(static_cast<char>(RS));
        if (!data) {
            fault("ESC b data without RS");
            return;
        }
        paper_.add(PrintedCode{PrintedCode::barcode, static_cast<unsigned char>((*settings)[0]), std::string(*data),
                               paper_.align});
    }

    // ESC GS y S 0/1/2 n (model, level, cell size), ESC GS y D 1 0 nL nH and
    // the data, ESC GS y P (print), ESC GS y I (size check).
    void qr() {
        const auto c = arg("ESC GS y");
        if (!c) return;
        if (*c == 'S') {
            args("ESC GS y S", 2);
        } else if (*c == 'D') {
            const auto mode = args("ESC GS y D", 2);
            if (!mode) return;
            const auto length = count16("ESC GS y D");
            if (!length) return;
            if (const auto data = args("ESC GS y D data", *length)) qr_data_ = std::string(*data);
        } else if (*c == 'P') {
            if (!qr_data_) {
                fault("QR code printed with no data stored");
                return;
            }
            paper_.add(PrintedCode{PrintedCode::qr, 0, *qr_data_, paper_.align});
        } else if (*c != 'I') {
            fault("unknown ESC GS y " + byte_hex(*c));
        }
    }

    int pulse_on_ms_ = 200;  // ESC BEL's defaults, 20 x 10 ms each
    int pulse_off_ms_ = 200;
    std::optional<std::string> qr_data_;
};

}  // namespace

PrintedJob read_star_line(std::string_view job, const StarLinePrinter& printer) {
    return StarLineReader(job, printer).read();
}

}  // namespace vellora::testing
