#include "escpos/escpos_dump.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/utf8.h"
#include "escpos/command_reader.h"
#include "escpos/cp858_table.h"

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
        case 0:
        case 65: return "UPC-A";
        case 1:
        case 66: return "UPC-E";
        case 2:
        case 67: return "EAN13";
        case 3:
        case 68: return "EAN8";
        case 4:
        case 69: return "CODE39";
        case 5:
        case 70: return "ITF";
        case 6:
        case 71: return "CODABAR";
        case 72: return "CODE93";
        case 73: return "CODE128";
        default: return "?";
    }
}

// FNV-1a: a short digest that tells two images apart.
std::uint32_t digest(std::string_view data) {
    std::uint32_t h = 2166136261u;
    for (unsigned char b : data) h = (h ^ b) * 16777619u;
    return h;
}

std::string shown_digest(std::string_view data) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(digest(data)));
    return buf;
}

unsigned byte_at(std::string_view bytes, std::size_t k) { return static_cast<unsigned char>(bytes[k]); }

std::string_view closing(const EscposUnit& unit) { return unit.complete ? "]" : " <tronqué>]"; }

// GS ( k: a QR code's functions (cn 49), named with their data.
void append_qr(std::string& out, const EscposUnit& unit) {
    const std::string_view data = unit.data;
    out += "[GS ( k";
    if (data.size() >= 2 && data[0] == '1') {
        const std::string_view parameters = data.substr(2);
        const int n = parameters.empty() ? 0 : static_cast<int>(byte_at(parameters, 0));
        switch (data[1]) {
            case 'A': out += " QR modèle " + std::to_string(parameters.empty() ? 0 : n - '0'); break;
            case 'C': out += " QR taille " + std::to_string(n); break;
            case 'E':
                out += " QR correction ";
                out += n >= '0' && n <= '3' ? "LMQH"[n - '0'] : '?';
                break;
            case 'P':
                out += " QR données ";
                append_shown_data(out, parameters.empty() ? parameters : parameters.substr(1));
                break;
            case 'Q': out += " QR impression"; break;
            default: out += " QR fonction " + std::to_string(byte_at(data, 1)); break;
        }
    } else if (data.size() >= 2) {
        out += " cn=" + std::to_string(byte_at(data, 0)) + " fn=" + std::to_string(byte_at(data, 1));
    }
    out += closing(unit);
}

// GS k: a barcode, by its system and its text.
void append_barcode(std::string& out, const EscposUnit& unit) {
    out += "[GS k";
    if (!unit.parameters.empty()) {
        const unsigned m = byte_at(unit.parameters, 0);
        out += ' ';
        out += barcode_system(static_cast<unsigned char>(m));
        out += ' ';
        if (m <= 6 || !unit.data.empty()) append_shown_data(out, unit.data);
    }
    out += closing(unit);
}

// GS v 0 and ESC *: an image by its size in dots and a digest of its data,
// the size being what its parameters announce.
void append_image(std::string& out, const EscposUnit& unit) {
    const std::string_view p = unit.parameters;
    const bool raster = unit.command->length == CommandLength::raster;
    if (p.size() < (raster ? 5u : 3u)) {
        out += '[';
        out += unit.command->name;
        out += " <tronqué>]";
        return;
    }
    const std::size_t width =
        raster ? (byte_at(p, 1) | byte_at(p, 2) << 8) * std::size_t{8} : byte_at(p, 1) | byte_at(p, 2) << 8;
    const std::size_t height = raster ? byte_at(p, 3) | byte_at(p, 4) << 8 : byte_at(p, 0) >= 32 ? 24 : 8;
    const std::size_t size = raster ? width / 8 * height : width * (height / 8);
    char buf[160];
    std::snprintf(buf, sizeof buf, "[%.*s m=%u %zux%zu points, %zu octets, empreinte %s%s]",
                  static_cast<int>(unit.command->name.size()), unit.command->name.data(), byte_at(p, 0), width, height,
                  size, shown_digest(unit.data).c_str(), unit.complete ? "" : " <tronqué>");
    out += buf;
}

// Any other command: its name, its parameters as numbers, and a data block
// by its size and digest.
void append_command(std::string& out, const EscposUnit& unit) {
    out += '[';
    out += unit.command->name;
    if (unit.head.size() > unit.command->bytes.size()) {
        out += ' ';
        out += command_letter(static_cast<unsigned char>(byte_at(unit.head, unit.command->bytes.size())));
    }
    for (const unsigned char n : unit.parameters) out += ' ' + std::to_string(n);
    const bool has_data =
        unit.command->length == CommandLength::block || unit.command->length == CommandLength::lettered ||
        unit.command->length == CommandLength::long_block || unit.command->length == CommandLength::tiles;
    if (has_data) {
        if (!unit.parameters.empty()) out += ',';
        out += ' ' + std::to_string(unit.data.size()) + " octets, empreinte " + shown_digest(unit.data);
    }
    out += closing(unit);
}

void append_unknown(std::string& out, const EscposUnit& unit) {
    const unsigned lead = byte_at(unit.head, 0);
    out += lead == 0x1B ? "[ESC" : lead == 0x1D ? "[GS" : "[FS";
    if (unit.head.size() > 1) {
        out += ' ';
        out += command_letter(static_cast<unsigned char>(byte_at(unit.head, 1)));
    }
    out += closing(unit);
}

void append_text(std::string& out, std::string_view text) {
    for (const unsigned char b : text) {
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
    }
}

}  // namespace

std::string escpos_dump(std::string_view job) {
    std::string out;
    out.reserve(job.size() * 2);
    for (std::size_t i = 0; i < job.size();) {
        const EscposUnit unit = read_escpos_unit(job, i);
        i += unit.bytes.size();
        if (unit.kind == EscposUnit::Kind::text) {
            append_text(out, unit.bytes);
        } else if (unit.kind == EscposUnit::Kind::unknown) {
            append_unknown(out, unit);
        } else if (unit.command->name == "GS ( k") {
            append_qr(out, unit);
        } else if (unit.command->length == CommandLength::barcode) {
            append_barcode(out, unit);
        } else if (unit.command->length == CommandLength::raster || unit.command->length == CommandLength::columns) {
            append_image(out, unit);
        } else {
            append_command(out, unit);
        }
    }
    return out;
}

}  // namespace vellora
