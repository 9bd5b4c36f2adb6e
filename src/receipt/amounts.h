#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vellora {

// A price given as a JSON number or as free text ("15 000 FCFA", "2 750,25",
// "2,750.25"). Anything unreadable is 0, never a failure.
double _sanitize_price(const Json& value);

// An amount with a blank between groups of three digits and a decimal comma,
// correctly rounded (ties to even) to `decimals` digits: 15000.5 with 2 gives
// "15 000,50". A negative number of decimals throws ReceiptError, as does one
// above MAX_DECIMALS.
std::string _fmt(double value, int decimals = 2);
std::string _fmt(const Json& value, int decimals = 2);

inline constexpr int MAX_DECIMALS = 100;

// Throws ReceiptError for a number of decimals that no amount can print with.
[[noreturn]] void fail_decimals(int decimals);
inline void check_decimals(int decimals) {
    if (decimals < 0 || decimals > MAX_DECIMALS) fail_decimals(decimals);
}

// The text of _fmt in a buffer of its own, for lines built without
// temporary strings.
struct AmountText {
    // 309 integer digits at most with their blanks, the decimals, sign and comma.
    char text[420 + MAX_DECIMALS];
    std::size_t size = 0;
    std::string_view view() const { return {text, size}; }
};
void format_amount(AmountText& amount, double value, int decimals);

// Writes _fmt(value, decimals) right-aligned in `width` at `out` and returns
// the end; `out` needs room for max(width, sizeof AmountText::text) bytes.
// Inline for the common case (a whole amount in a narrow column, two per item
// line); anything else goes to put_amount_general.
char* put_amount_general(char* out, double value, int decimals, std::size_t width);

// "000" to "999", and the same with leading zeros as blanks ("  7", " 42").
extern const std::array<char, 3000> AMOUNT_GROUPS;
extern const std::array<char, 3000> AMOUNT_LEADING_GROUPS;

// Rounds to a whole number, ties to even, for |value| < 2^52: adding 2^52
// leaves no fraction bits, so the FPU's default rounding does the work
// without a libm call.
inline double round_half_even(double value) {
    constexpr double TWO_52 = 4503599627370496.0;
    return std::signbit(value) ? -((-value + TWO_52) - TWO_52) : (value + TWO_52) - TWO_52;
}

inline char* put_amount(char* out, double value, int decimals, std::size_t width) {
    if (decimals < 0 || decimals > 8 || width > 24 || !(std::fabs(value) < 1e15))
        return put_amount_general(out, value, decimals, width);
    const double whole = round_half_even(value);
    if (decimals > 0 && whole != value) return put_amount_general(out, value, decimals, width);

    // Laid out right to left in a blank-filled scratch and moved with one
    // fixed-size copy, as short variable-length copies cost more than the
    // digits. The text is at most 29 characters (sign, 15 digits, 4 blanks,
    // comma, 8 decimals) and the width at most 24, so the 32 bytes from
    // `first` hold the aligned amount.
    char scratch[96];
    std::memset(scratch, ' ', sizeof scratch);
    char* const last = scratch + 48;
    char* first = last;
    if (decimals > 0) {
        first -= decimals;
        std::memset(first, '0', 8);  // the scratch has room for the spare ones
        *--first = ',';
    }
    // One division per group of three digits; the leading group comes from
    // the table padded with blanks, as the scratch is.
    auto n = static_cast<std::uint64_t>(std::fabs(whole));
    for (;;) {
        const auto group = static_cast<std::size_t>(n % 1000);
        n /= 1000;
        first -= 3;
        if (n == 0) {
            std::memcpy(first, &AMOUNT_LEADING_GROUPS[group * 3], 3);
            first += group >= 100 ? 0 : group >= 10 ? 1 : 2;
            break;
        }
        std::memcpy(first, &AMOUNT_GROUPS[group * 3], 3);
        *--first = ' ';
    }
    if (std::signbit(whole)) *--first = '-';
    if (static_cast<std::size_t>(last - first) < width) first = last - width;
    std::memcpy(out, first, 32);
    return out + (last - first);
}

// _fmt of the value right-aligned in `width`, appended to a line.
void append_amount(std::string& out, double value, int decimals, std::size_t width);

}  // namespace vellora
