#include "support/printer_emulators/job_reader.h"

#include "escpos/byte_hex.h"

namespace vellora::testing {

std::optional<unsigned char> JobReader::arg(std::string_view command) {
    auto b = in_.byte();
    if (!b) fault(std::string(command) + " cut off");
    return b;
}

std::optional<std::string_view> JobReader::args(std::string_view command, std::size_t n) {
    auto bytes = in_.take(n);
    if (!bytes) fault(std::string(command) + " cut off");
    return bytes;
}

std::optional<int> JobReader::small_arg(std::string_view command, int most) {
    const auto n = arg(command);
    if (!n) return std::nullopt;
    const int value = *n >= '0' ? *n - '0' : *n;
    if (value < 0 || value > most) {
        fault(std::string(command) + " " + std::to_string(*n));
        return std::nullopt;
    }
    return value;
}

std::optional<std::size_t> JobReader::count16(std::string_view command) {
    const auto bytes = args(command, 2);
    if (!bytes) return std::nullopt;
    return static_cast<std::size_t>(static_cast<unsigned char>((*bytes)[0])) +
           256 * static_cast<std::size_t>(static_cast<unsigned char>((*bytes)[1]));
}

void JobReader::select_table(const std::string& command) {
    const auto n = arg(command);
    if (!n) return;
    if (const char* page = page_of(tables_, *n)) {
        table_ = page;
    } else {
        fault(command + " " + std::to_string(*n) + ": no such table");
    }
}

void JobReader::print_byte(unsigned char byte) {
    const auto text = table_ ? decode_byte(table_, byte) : std::nullopt;
    if (!text) fault("no character for " + byte_hex(byte) + " in " + (table_ ? table_ : "no table"));
    paper_.text(text ? std::string_view(*text) : MISSING_CHARACTER);
}

std::string byte_hex(unsigned char byte) { return hex(std::string(1, static_cast<char>(byte))); }

}  // namespace vellora::testing
