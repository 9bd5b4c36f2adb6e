#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utils/config.h"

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
void check_decimals(int decimals);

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
char* put_amount(char* out, double value, int decimals, std::size_t width);

// _fmt of the value right-aligned in `width`, appended to a line.
void append_amount(std::string& out, double value, int decimals, std::size_t width);

}  // namespace vellora
