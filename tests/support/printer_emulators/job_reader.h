#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/printer_emulators/byte_cursor.h"
#include "support/printer_emulators/code_tables.h"
#include "support/printer_emulators/printed_job.h"

namespace vellora::testing {

// What the readers of every command language share: the bytes, the paper
// they print on, and faults marked with the offset of their command.
class JobReader {
public:
    virtual ~JobReader() = default;

    // Reads the whole job; what is still pending at its end is printed.
    PrintedJob read() {
        while (!in_.done()) {
            start_ = in_.offset();
            command(in_.next());
        }
        paper_.end_line();
        return std::move(printed_);
    }

protected:
    JobReader(std::string_view job, TableNumbering tables) : in_(job), paper_(printed_), tables_(tables) {}

    // One command, text byte or run of bytes, from its first byte on.
    virtual void command(unsigned char first) = 0;

    void fault(const std::string& what) { paper_.fault(start_, what); }

    // Arguments, or nothing (reported as cut off) when the job ends first.
    std::optional<unsigned char> arg(std::string_view command);
    std::optional<std::string_view> args(std::string_view command, std::size_t n);
    // An argument given as a number or as its ASCII digit (1 or "1"), from 0
    // to `most`; nothing (reported) otherwise.
    std::optional<int> small_arg(std::string_view command, int most);
    // nL nH: a 16-bit count, low byte first.
    std::optional<std::size_t> count16(std::string_view command);

    // The page in force after power-on and initialisation.
    void reset_table() { table_ = tables_.empty() ? nullptr : tables_.front().iconv_name; }
    // Reads the table number argument of `command` and selects that table.
    void select_table(const std::string& command);
    // A character byte through the selected table.
    void print_byte(unsigned char byte);

    ByteCursor in_;
    PrintedJob printed_;
    PaperWriter paper_;

private:
    std::size_t start_ = 0;
    TableNumbering tables_;
    const char* table_ = nullptr;
};

// The control bytes of the command languages, by their ASCII names.
namespace control {
inline constexpr unsigned char NUL = 0x00, EOT = 0x04, ENQ = 0x05, ACK = 0x06, BEL = 0x07, LF = 0x0A, FF = 0x0C,
                               CR = 0x0D, SO = 0x0E, DLE = 0x10, DC4 = 0x14, CAN = 0x18, EM = 0x19, SUB = 0x1A,
                               ESC = 0x1B, FS = 0x1C, GS = 0x1D, RS = 0x1E;
}  // namespace control

// Dot x of packed dots, the leftmost dot of each byte in its top bit.
inline std::uint8_t packed_dot(std::string_view bytes, std::size_t x) {
    return (static_cast<unsigned char>(bytes[x / 8]) >> (7 - x % 8)) & 1;
}

// "1B": one byte as faults show it.
std::string byte_hex(unsigned char byte);

// The UTF-8 a printer's missing character is shown as.
inline constexpr std::string_view MISSING_CHARACTER = "\xEF\xBF\xBD";

}  // namespace vellora::testing
