#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vellora {

// How a command's length is read from the bytes after the ones that name it.
enum class CommandLength {
    fixed,       // `count` parameter bytes
    cut,         // GS V m, and n after the feed-and-cut functions m 65 and 66
    status,      // DLE EOT n: a status request for n 1 to 4; any other n is no command
    until_nul,   // at most `count` parameters, then one byte that ends them (a NUL, or whatever follows the last)
    block,       // pL pH, then pL + 256 pH bytes of data
    lettered,    // a function letter, then pL pH and the data as for `block` (GS ( and ESC ( families)
    long_block,  // p1 p2 p3 p4, then that many bytes of data (least significant first)
    columns,     // m nL nH, then nL + 256 nH columns of 1 byte (m 0, 1) or 3 (m 32, 33): ESC * bit images
    tiles,       // x y, then x * y * 8 bytes of data: GS * downloaded images
    raster,      // m xL xH yL yH, then (xL + 256 xH) * (yL + 256 yH) bytes of rows: GS v 0
    barcode,     // GS k m: data ended by a NUL (m 0 to 6), a count n and n bytes (m 65 to 79), or none
};

// One row of the command table.
struct CommandRow {
    std::string_view bytes;  // the bytes that name it: "\x1b@", "\x1dv0", "\x10\x04"
    std::string_view name;   // as the dump shows it
    CommandLength length;
    int count = 0;  // `fixed`: how many parameters; `until_nul`: the most
};

// Every command whose length we know: those this system sends, those the
// preview draws, and the common ones whose parameters must not be read as
// text. Any other ESC, GS or FS command is taken as its two bytes.
std::span<const CommandRow> command_table();

// A piece of a job: a run of text (printable and control bytes alike, as far
// as the next command), a command of the table, or an ESC, GS or FS command
// that is not in it.
struct EscposUnit {
    enum class Kind { text, command, unknown };
    Kind kind = Kind::text;
    std::string_view bytes;               // the whole unit, as the job holds it
    const CommandRow* command = nullptr;  // for Kind::command
    // The bytes that name the command: the row's, and the function letter of
    // the GS ( and ESC ( families; for an unknown command its two bytes.
    std::string_view head;
    std::string_view parameters;  // the numbers after the head: modes, sizes, tab stops
    std::string_view data;        // image, symbol or graphics data (without a closing NUL)
    bool complete = true;         // false when the job ends inside it: what is there is given
};

// The unit that starts at job[at] (at < job.size()). The next one starts
// after unit.bytes; a unit is never empty.
EscposUnit read_escpos_unit(std::string_view job, std::size_t at);

}  // namespace vellora
