#include "escpos/command_reader.h"

#include <algorithm>
#include <cstdint>

namespace vellora {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char FS = 0x1C;
constexpr unsigned char GS = 0x1D;
constexpr unsigned char DLE = 0x10;

using L = CommandLength;

// The bytes are written apart from their escapes ("\x1b" "E"): a letter that
// is a hex digit would otherwise join the escape.
constexpr CommandRow COMMANDS[] = {
    // What our jobs send: the frame, text modes and sizes, justification,
    // feeds and cuts, the cash drawer, codes and logos.
    {"\x1b"
     "@",
     "ESC @", L::fixed, 0},
    {"\x1b"
     "t",
     "ESC t", L::fixed, 1},
    {"\x1b"
     "d",
     "ESC d", L::fixed, 1},
    {"\x1b"
     "E",
     "ESC E", L::fixed, 1},
    {"\x1b"
     "!",
     "ESC !", L::fixed, 1},
    {"\x1b"
     "a",
     "ESC a", L::fixed, 1},
    {"\x1b"
     "p",
     "ESC p", L::fixed, 3},
    {"\x1d"
     "V",
     "GS V", L::cut},
    {"\x1d"
     "a",
     "GS a", L::fixed, 1},
    {"\x1d"
     "!",
     "GS !", L::fixed, 1},
    {"\x1d"
     "("
     "k",
     "GS ( k", L::block},
    {"\x1d"
     "k",
     "GS k", L::barcode},
    {"\x1d"
     "h",
     "GS h", L::fixed, 1},
    {"\x1d"
     "w",
     "GS w", L::fixed, 1},
    {"\x1d"
     "H",
     "GS H", L::fixed, 1},
    {"\x1d"
     "v"
     "0",
     "GS v 0", L::raster},
    {"\x10\x04", "DLE EOT", L::status},
    // What the preview draws besides: underline, reverse, Font B, line
    // spacing, dot feeds, tab stops.
    {"\x1b"
     "-",
     "ESC -", L::fixed, 1},
    {"\x1d"
     "B",
     "GS B", L::fixed, 1},
    {"\x1b"
     "M",
     "ESC M", L::fixed, 1},
    {"\x1b"
     "3",
     "ESC 3", L::fixed, 1},
    {"\x1b"
     "2",
     "ESC 2", L::fixed, 0},
    {"\x1b"
     "J",
     "ESC J", L::fixed, 1},
    {"\x1b"
     "D",
     "ESC D", L::until_nul, 32},
    // Other common commands, passed over whole.
    {"\x1b"
     "G",
     "ESC G", L::fixed, 1},
    {"\x1b"
     "R",
     "ESC R", L::fixed, 1},
    {"\x1b"
     "r",
     "ESC r", L::fixed, 1},
    {"\x1b"
     "V",
     "ESC V", L::fixed, 1},
    {"\x1b"
     "{",
     "ESC {", L::fixed, 1},
    {"\x1b"
     " ",
     "ESC 0x20", L::fixed, 1},
    {"\x1b"
     "U",
     "ESC U", L::fixed, 1},
    {"\x1b"
     "=",
     "ESC =", L::fixed, 1},
    {"\x1b"
     "T",
     "ESC T", L::fixed, 1},
    {"\x1b"
     "e",
     "ESC e", L::fixed, 1},
    {"\x1b"
     "u",
     "ESC u", L::fixed, 1},
    {"\x1b"
     "v",
     "ESC v", L::fixed, 1},
    {"\x1b"
     "%",
     "ESC %", L::fixed, 1},
    {"\x1b"
     "$",
     "ESC $", L::fixed, 2},
    {"\x1b"
     "\\",
     "ESC \\", L::fixed, 2},
    {"\x1b"
     "c",
     "ESC c", L::fixed, 2},
    {"\x1b"
     "*",
     "ESC *", L::columns},
    {"\x1b"
     "(",
     "ESC (", L::lettered},
    {"\x1d"
     "f",
     "GS f", L::fixed, 1},
    {"\x1d"
     "r",
     "GS r", L::fixed, 1},
    {"\x1d"
     "I",
     "GS I", L::fixed, 1},
    {"\x1d"
     "b",
     "GS b", L::fixed, 1},
    {"\x1d"
     "E",
     "GS E", L::fixed, 1},
    {"\x1d"
     "/",
     "GS /", L::fixed, 1},
    {"\x1d"
     "L",
     "GS L", L::fixed, 2},
    {"\x1d"
     "W",
     "GS W", L::fixed, 2},
    {"\x1d"
     "P",
     "GS P", L::fixed, 2},
    {"\x1d"
     "("
     "L",
     "GS ( L", L::block},
    {"\x1d"
     "(",
     "GS (", L::lettered},
    {"\x1d"
     "8"
     "L",
     "GS 8 L", L::long_block},
    {"\x1d"
     "*",
     "GS *", L::tiles},
    // Chinese mode on and off (FS & and FS .), and the FS commands of the
    // double-byte fonts and NV images.
    {"\x1c"
     ".",
     "FS .", L::fixed, 0},
    {"\x1c"
     "&",
     "FS &", L::fixed, 0},
    {"\x1c"
     "!",
     "FS !", L::fixed, 1},
    {"\x1c"
     "C",
     "FS C", L::fixed, 1},
    {"\x1c"
     "-",
     "FS -", L::fixed, 1},
    {"\x1c"
     "W",
     "FS W", L::fixed, 1},
    {"\x1c"
     "S",
     "FS S", L::fixed, 2},
    {"\x1c"
     "p",
     "FS p", L::fixed, 2},
};

// The longest row whose bytes start job[at].
const CommandRow* find_row(std::string_view job, std::size_t at) {
    const CommandRow* found = nullptr;
    for (const CommandRow& row : COMMANDS)
        if ((!found || row.bytes.size() > found->bytes.size()) && job.substr(at, row.bytes.size()) == row.bytes)
            found = &row;
    return found;
}

// The parts of a command after its row's bytes, in this order. Sizes read
// from bytes past the job's end count as 0: the job ends before the data
// then, so the command is cut short whatever the size would have been.
struct Parts {
    std::uint64_t letter = 0;      // the function letter of a lettered family
    std::uint64_t parameters = 0;  // numbers
    std::uint64_t counts = 0;      // the bytes that give the data's length
    std::uint64_t data = 0;
    std::uint64_t closing = 0;  // the NUL (or last byte) that ends it
};

Parts parts_of(const CommandRow& row, std::string_view job, std::size_t p) {
    const auto at = [&](std::size_t k) -> std::uint64_t {
        return k < job.size() ? static_cast<unsigned char>(job[k]) : 0;
    };
    const auto word = [&](std::size_t k) { return at(k) | at(k + 1) << 8; };
    // Bytes from `from` to the first NUL, looking at `most` bytes at the most
    // (all of them when the job ends first).
    const auto to_nul = [&](std::size_t from, std::size_t most) -> std::uint64_t {
        const std::string_view rest = job.substr(std::min(from, job.size()), most);
        return std::min(rest.find('\0'), rest.size());
    };
    Parts parts;
    switch (row.length) {
        case L::fixed: parts.parameters = static_cast<std::uint64_t>(row.count); break;
        case L::cut: parts.parameters = at(p) == 65 || at(p) == 66 ? 2 : 1; break;
        case L::status: parts.parameters = 1; break;
        case L::until_nul:
            parts.parameters = to_nul(p, static_cast<std::size_t>(row.count));
            parts.closing = 1;
            break;
        case L::lettered:
            parts.letter = 1;
            parts.counts = 2;
            parts.data = word(p + 1);
            break;
        case L::block:
            parts.counts = 2;
            parts.data = word(p);
            break;
        case L::long_block:
            parts.counts = 4;
            parts.data = word(p) | word(p + 2) << 16;
            break;
        case L::columns:
            parts.parameters = 3;
            parts.data = word(p + 1) * (at(p) >= 32 ? 3 : 1);
            break;
        case L::tiles:
            parts.parameters = 2;
            parts.data = at(p) * at(p + 1) * 8;
            break;
        case L::raster:
            parts.parameters = 5;
            parts.data = word(p + 1) * word(p + 3);
            break;
        case L::barcode: {
            const std::uint64_t m = at(p);
            if (m <= 6) {
                parts.parameters = 1;
                parts.data = to_nul(p + 1, std::string_view::npos);
                parts.closing = 1;
            } else if (m >= 65 && m <= 79) {
                parts.parameters = 2;
                parts.data = at(p + 1);
            } else {
                parts.parameters = 1;  // a system we do not know: m alone
            }
            break;
        }
    }
    return parts;
}

// A command at job[at]; nothing when the bytes there start none (text, or a
// DLE that is no status request).
bool read_command(std::string_view job, std::size_t at, EscposUnit& unit) {
    const auto lead = static_cast<unsigned char>(job[at]);
    if (lead != ESC && lead != GS && lead != FS && lead != DLE) return false;
    const CommandRow* row = find_row(job, at);
    if (!row) {
        if (lead != ESC && lead != GS && lead != FS) return false;
        const std::size_t length = at + 1 < job.size() ? 2 : 1;
        unit.kind = EscposUnit::Kind::unknown;
        unit.bytes = unit.head = job.substr(at, length);
        unit.complete = length == 2;
        return true;
    }
    const std::size_t p = at + row->bytes.size();
    if (row->length == L::status) {
        const auto n = p < job.size() ? static_cast<unsigned char>(job[p]) : 0;
        if (n < 1 || n > 4) return false;
    }
    const Parts parts = parts_of(*row, job, p);
    // Each part as far as the job goes.
    std::uint64_t next = at;
    const auto part = [&](std::uint64_t size) {
        const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(next, job.size()));
        next += size;
        return job.substr(from, static_cast<std::size_t>(std::min<std::uint64_t>(size, job.size() - from)));
    };
    unit.kind = EscposUnit::Kind::command;
    unit.command = row;
    unit.head = part(row->bytes.size() + parts.letter);
    unit.parameters = part(parts.parameters);
    part(parts.counts);
    unit.data = part(parts.data);
    part(parts.closing);
    unit.complete = next <= job.size();
    unit.bytes = job.substr(at, static_cast<std::size_t>(std::min<std::uint64_t>(next, job.size()) - at));
    return true;
}

}  // namespace

std::span<const CommandRow> command_table() { return COMMANDS; }

EscposUnit read_escpos_unit(std::string_view job, std::size_t at) {
    EscposUnit unit;
    if (read_command(job, at, unit)) return unit;
    // Text, as far as the next byte that starts a command.
    std::size_t end = at + 1;
    EscposUnit next;
    while (end < job.size()) {
        const auto b = static_cast<unsigned char>(job[end]);
        if (b == ESC || b == GS || b == FS || (b == DLE && read_command(job, end, next))) break;
        ++end;
    }
    unit.bytes = job.substr(at, end - at);
    return unit;
}

}  // namespace vellora
