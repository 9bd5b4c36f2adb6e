#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "printer/escpos_commands.h"
#include "receipt/encode_text.h"
#include "utils/config.h"

namespace vellora {

// The body of hotel receipts: accommodation, restaurant and extras blocks
// with subtotals, an optional discount line and the total.
void format_hotel_content(Bytes& commands, const Json& receipt_data, int max_width, int article_width,
                          std::string_view currency, const EncodeText& encode_text, int decimals = 0);

// Splits a long name into parts of at most `width` - 1 characters at word
// boundaries; a single longer word stands alone, uncut.
std::vector<std::string> _wrap_words(std::string_view name, int width);

// The name lines (wrapped when longer than `max_width`) and the price line of
// one accommodation item; returns its amount.
double _append_accommodation_lines(Bytes& commands, std::string& line, const Json& item, int max_width,
                                   std::string_view currency, const EncodeText& encode_text, int decimals);

// "{name}: {amount} {currency}", the name shortened when the line is too long;
// returns the amount.
double _append_extras_line(Bytes& commands, std::string& line, const Json& item, int max_width,
                           std::string_view currency, const EncodeText& encode_text, int decimals);

}  // namespace vellora
