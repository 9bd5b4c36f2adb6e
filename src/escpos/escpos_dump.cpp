#include "escpos/escpos_dump.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "escpos/cp858_table.h"
#include "escpos/escpos_arguments.h"
#include "base/utf8.h"

namespace vellora {

namespace {

std::string hex_byte(unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

std::string command_letter(unsigned char c) {
    return c > 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : hex_byte(c);
}

// Symbol data as text: printable ASCII as it is, other bytes as \xNN.
void append_shown_data(std::string& out, std::string_view data) {
    out += '"';
    for (unsigned char b : data) {
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out.push_back(static_cast<char>(b));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        }
    }
    out += '"';
}

std::string_view barcode_system(unsigned char m) {
    switch (m) {
        case 0: case 65: return "UPC-A";
        case 1: case 66: return "UPC-E";
        case 2: case 67: return "EAN13";
        case 3: case 68: return "EAN8";
        case 4: case 69: return "CODE39";
        case 5: case 70: return "ITF";
        case 6: case 71: return "CODABAR";
        case 72: return "CODE93";
        case 73: return "CODE128";
        default: return "?";
    }
}

// GS ( k (a QR code's functions) and GS k (a barcode), named with their data.
void append_symbol(std::string& out, std::string_view command, bool complete) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(command[k]); };
    if (command[1] == '(') {
        out += "[GS ( k";
        if (command.size() >= 7 && at(5) == '1') {
            const std::string_view parameters = command.substr(7);
            switch (at(6)) {
                case 'A': out += " QR modèle " + std::to_string(parameters.empty() ? 0 : at(7) - '0'); break;
                case 'C': out += " QR taille " + std::to_string(parameters.empty() ? 0 : at(7)); break;
                case 'E': {
                    const unsigned char n = parameters.empty() ? 0 : at(7);
                    out += " QR correction ";
                    out += n >= '0' && n <= '3' ? "LMQH"[n - '0'] : '?';
                    break;
                }
                case 'P':
                    out += " QR données ";
                    append_shown_data(out, parameters.empty() ? parameters : parameters.substr(1));
                    break;
                case 'Q': out += " QR impression"; break;
                default: out += " QR fonction " + std::to_string(at(6)); break;
            }
        } else if (command.size() >= 7) {
            out += " cn=" + std::to_string(at(5)) + " fn=" + std::to_string(at(6));
        }
    } else {
        out += "[GS k";
        if (command.size() >= 3) {
            const unsigned char m = at(2);
            out += ' ';
            out += barcode_system(m);
            out += ' ';
            if (m <= 6) append_shown_data(out, command.substr(3, command.size() > 3 ? command.size() - 4 : 0));
            else if (command.size() > 4) append_shown_data(out, command.substr(4));
        }
    }
    out += complete ? "]" : " <tronqué>]";
}

}  // namespace

std::string escpos_dump(std::string_view job) {
    std::string out;
    out.reserve(job.size() * 2);
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(job[i]); };
    std::size_t i = 0;
    while (i < job.size()) {
        const unsigned char b = at(i);
        if (const auto symbol = symbol_command(job, i)) {
            append_symbol(out, job.substr(i, symbol->length), symbol->complete);
            i += symbol->length;
            continue;
        }
        if (b == 0x1B || b == 0x1D) {
            const std::string_view prefix = b == 0x1B ? "ESC" : "GS";
            out += '[';
            out += prefix;
            if (i + 1 >= job.size()) {
                out += " <tronqué>]";
                break;
            }
            const unsigned char c = at(i + 1);
            // GS v 0: raster bit image with its eight-byte header.
            if (b == 0x1D && c == 'v' && i + 2 < job.size() && at(i + 2) == '0') {
                if (i + 8 > job.size()) {
                    out += " v 0 <tronqué>]";
                    break;
                }
                const unsigned m = at(i + 3);
                const std::size_t row_bytes = at(i + 4) | (at(i + 5) << 8);
                const std::size_t height = at(i + 6) | (at(i + 7) << 8);
                const std::size_t size = row_bytes * height;
                const std::size_t available = std::min(size, job.size() - (i + 8));
                std::uint32_t digest = 2166136261u;
                for (std::size_t k = 0; k < available; ++k) digest = (digest ^ at(i + 8 + k)) * 16777619u;
                char buf[160];
                std::snprintf(buf, sizeof buf, " v 0 m=%u %zux%zu points, %zu octets, empreinte %08x%s]", m,
                              row_bytes * 8, height, size, static_cast<unsigned>(digest),
                              available < size ? " <tronqué>" : "");
                out += buf;
                i += 8 + available;
                continue;
            }
            const int count = b == 0x1B ? esc_argument_count(c)
                                        : gs_argument_count(c, i + 2 < job.size() ? at(i + 2) : 0, i + 2 < job.size());
            out += ' ';
            out += command_letter(c);
            if (count < 0) {
                out += "]";
                i += 2;
                continue;
            }
            std::size_t k = 0;
            for (; k < static_cast<std::size_t>(count) && i + 2 + k < job.size(); ++k) {
                out += ' ';
                out += std::to_string(at(i + 2 + k));
            }
            out += k < static_cast<std::size_t>(count) ? " <tronqué>]" : "]";
            i += 2 + k;
            continue;
        }
        // DLE EOT n: a real-time status request (n = 1 to 4).
        if (b == 0x10 && i + 2 < job.size() && at(i + 1) == 0x04 && at(i + 2) >= 1 && at(i + 2) <= 4) {
            out += "[DLE EOT " + std::to_string(at(i + 2)) + "]";
            i += 3;
            continue;
        }
        if (b == '\n') {
            out += "[LF]\n";
        } else if (b == '\r') {
            out += "[CR]";
        } else if (b == '\t') {
            out += "[HT]";
        } else if (b == '[') {
            out += "[[";
        } else if (b < 0x20 || b == 0x7F) {
            out += '[';
            out += hex_byte(b);
            out += ']';
        } else if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            append_utf8(out, cp858_code_point(b));
        }
        ++i;
    }
    return out;
}

}  // namespace vellora
