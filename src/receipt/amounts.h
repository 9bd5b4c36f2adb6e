#pragma once

#include <string>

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

}  // namespace vellora
