#include "escpos/cp858_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace vellora {
namespace {

#include "escpos/cp858_data.inc"

// Reverse maps built at compile time: a direct map for U+0080-U+00FF, where
// every French letter lives, and a sorted list for the few code points above.
struct ReverseTables {
    std::array<unsigned char, 128> latin1{};  // 0 = not in the code page
    std::array<std::pair<char32_t, unsigned char>, 128> others{};
    std::size_t other_count = 0;
};

constexpr ReverseTables build_reverse_tables() {
    ReverseTables t;
    for (std::size_t i = 0; i < 128; ++i) {
        const char32_t cp = CP858_HIGH_HALF[i];
        const auto byte = static_cast<unsigned char>(0x80 + i);
        if (cp < 0x100) {
            t.latin1[cp - 0x80] = byte;
        } else {
            t.others[t.other_count++] = {cp, byte};
        }
    }
    std::sort(t.others.begin(), t.others.begin() + static_cast<std::ptrdiff_t>(t.other_count));
    return t;
}

constexpr ReverseTables REVERSE = build_reverse_tables();

}  // namespace

std::optional<unsigned char> cp858_byte(char32_t cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    if (cp < 0x100) {
        const unsigned char b = REVERSE.latin1[cp - 0x80];
        if (b != 0) return b;
        return std::nullopt;
    }
    const auto end = REVERSE.others.begin() + static_cast<std::ptrdiff_t>(REVERSE.other_count);
    const auto it = std::lower_bound(REVERSE.others.begin(), end, cp,
                                     [](const auto& entry, char32_t wanted) { return entry.first < wanted; });
    if (it != end && it->first == cp) return it->second;
    return std::nullopt;
}

char32_t cp858_code_point(unsigned char byte) { return byte < 0x80 ? char32_t{byte} : CP858_HIGH_HALF[byte - 0x80]; }

}  // namespace vellora
