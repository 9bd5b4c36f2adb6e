#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora {

// The bytes of one printer job (ESC/POS commands and encoded text).
using Bytes = std::string;

inline constexpr std::string_view ESC_INIT{"\x1b\x40", 2};
inline constexpr std::string_view ESC_INIT_ROBUST{"\x1b\x40\x1b\x64\x01\x1d\x61\x00", 8};
inline constexpr std::string_view ESC_BOLD_ON{"\x1b\x45\x01", 3};
inline constexpr std::string_view ESC_BOLD_OFF{"\x1b\x45\x00", 3};
inline constexpr std::string_view ESC_DOUBLE_HEIGHT_ON{"\x1b\x21\x10", 3};
inline constexpr std::string_view ESC_DOUBLE_HEIGHT_OFF{"\x1b\x21\x00", 3};
inline constexpr std::string_view ESC_CENTER{"\x1b\x61\x01", 3};
inline constexpr std::string_view ESC_LEFT{"\x1b\x61\x00", 3};
inline constexpr std::string_view ESC_RIGHT{"\x1b\x61\x02", 3};
inline constexpr std::string_view ESC_CUT{"\x1d\x56\x41", 3};
inline constexpr std::string_view ESC_CUT_FULL{"\x1d\x56\x00", 3};
inline constexpr std::string_view ESC_CUT_PARTIAL{"\x1d\x56\x01", 3};
inline constexpr std::string_view ESC_FEED_CUT{"\x1b\x64\x03\x1d\x56\x41", 6};
inline constexpr std::string_view ESC_FEED{"\x1b\x64", 2};
// ESC d 5, then GS V 65 0 (full cut) and GS V 66 0 (partial cut): the job's end.
inline constexpr std::string_view ESC_ROBUST_CUT{"\x1b\x64\x05\x1d\x56\x41\x00\x1d\x56\x42\x00", 11};

inline constexpr std::string_view ESC_SET_CODEPAGE_PC437{"\x1b\x74\x00", 3};
inline constexpr std::string_view ESC_SET_CODEPAGE_PC858{"\x1b\x74\x0e", 3};
inline constexpr std::string_view ESC_SET_CODEPAGE_PC850{"\x1b\x74\x02", 3};
inline constexpr std::string_view ESC_SET_CODEPAGE_LATIN1{"\x1b\x74\x03", 3};

// ESC t n for an encoding name (compared lower-cased); unknown names give table 0.
Bytes get_codepage_command(std::string_view encoding);

// True when the lower-cased name contains "pos-58" or "pos58".
bool is_pos58_printer(std::string_view printer_name);

// Job opening: ESC @, ESC t 14, ESC d 1. The name only appears in a debug log line.
Bytes get_robust_init_command(std::optional<std::string_view> printer_name = std::nullopt);

// Job closing: ESC d 5, GS V 65 0, GS V 66 0.
Bytes get_robust_cut_command(std::optional<std::string_view> printer_name = std::nullopt);

// ESC p m t1 t2: a pulse on the cash drawer's pin 2 (m = 0) or pin 5 (m = 1),
// on for t1 x 2 ms and off for t2 x 2 ms.
Bytes drawer_pulse_command(int pin, int on_ms, int off_ms);

}  // namespace vellora
