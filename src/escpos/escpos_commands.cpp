#include "escpos/escpos_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/encoding_names.h"
#include "base/hex_text.h"
#include "utils/log.h"

namespace vellora {
namespace {

// Encoding name -> ESC t n. Every name the system's own jobs use selects
// table 14 (code page 858), which is what the text encoder writes.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> codepage_commands{{
    {ASCII_ENCODING, ESC_SET_CODEPAGE_PC858},
    {"cp437", ESC_SET_CODEPAGE_PC437},
    {"cp1252", ESC_SET_CODEPAGE_PC858},
    {"cp850", ESC_SET_CODEPAGE_PC850},
    {"cp858", ESC_SET_CODEPAGE_PC858},
    {"latin1", ESC_SET_CODEPAGE_LATIN1},
    {"auto", ESC_SET_CODEPAGE_PC858},
    {"utf-8", ESC_SET_CODEPAGE_PC858},
}};

constexpr std::array<std::string_view, 4> pos58_keywords{"POS-58", "POS58", "pos-58", "pos58"};

// The names compared here are ASCII; no other character lower-cases to an
// ASCII letter of them, so ASCII lower-casing is exact.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

}  // namespace

Bytes get_codepage_command(std::string_view encoding) {
    const std::string name = lower_ascii(encoding);
    std::string_view command = ESC_SET_CODEPAGE_PC437;
    for (const auto& [known, bytes] : codepage_commands) {
        if (known == name) {
            command = bytes;
            break;
        }
    }
    logger().debug("Page de codes pour encodage '" + std::string(encoding) + "': " + hex_lower(command));
    return Bytes(command);
}

bool is_pos58_printer(std::string_view printer_name) {
    if (printer_name.empty()) return false;
    const std::string name = lower_ascii(printer_name);
    return std::any_of(pos58_keywords.begin(), pos58_keywords.end(),
                       [&](std::string_view keyword) { return name.find(lower_ascii(keyword)) != std::string::npos; });
}

Bytes get_robust_init_command(std::optional<std::string_view> printer_name) {
    Bytes command;
    command.append(ESC_INIT);
    command.append(ESC_SET_CODEPAGE_PC858);
    command.append("\x1b\x64\x01", 3);  // ESC d 1
    if (printer_name) logger().debug("Initialisation robuste générée pour " + std::string(*printer_name));
    return command;
}

Bytes get_robust_cut_command(std::optional<std::string_view> printer_name) {
    Bytes command(ESC_ROBUST_CUT);
    if (printer_name) logger().debug("Commande de coupe IMMÉDIATE générée pour " + std::string(*printer_name));
    return command;
}

Bytes drawer_pulse_command(int pin, int on_ms, int off_ms) {
    const auto units = [](int ms) { return static_cast<char>(std::clamp(ms / 2, 0, 255)); };
    return Bytes{'\x1b', 'p', pin == 5 ? '\x01' : '\x00', units(on_ms), units(off_ms)};
}

}  // namespace vellora
