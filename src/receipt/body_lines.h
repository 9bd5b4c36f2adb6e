#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "receipt/encode_text.h"

namespace vellora {

// Pieces that the standard, hotel and mixed bodies share.

inline void append_lf(Bytes& commands) { commands.push_back('\n'); }

// A rule is raw bytes, never encoded: `ch` repeated `width` times.
inline void append_rule(Bytes& commands, int width, char ch = '-') {
    if (width > 0) commands.append(static_cast<std::size_t>(width), ch);
}

// Bold heading, LF, dash rule, LF.
void append_heading(Bytes& commands, std::string_view title, int max_width, const EncodeText& encode_text);

// The label, the amount right-aligned in 12, one blank and the currency, then
// LF. Wider than `max_width`, the blanks before the amount give; without room
// beside the label, the amount and currency go on the next line, right-aligned.
void append_amount_line(Bytes& commands, std::string& line, std::string_view label, double amount, int max_width,
                        int decimals, std::string_view currency, const EncodeText& encode_text);

// Dash rule, LF, then the bold "TOTAL:      " line that ends every body.
void append_total_line(Bytes& commands, std::string& line, double total, int max_width, int decimals,
                       std::string_view currency, const EncodeText& encode_text);

// The `items` array of a receipt: nullptr when not given; throws when given
// but not an array of objects.
const Json* receipt_items(const Json& receipt_data);

// Quantity of an item for an amount: 1 when absent; any JSON number.
double item_quantity(const Json& item);

// Unit price of an item: 0 when absent.
double item_price(const Json& item);

}  // namespace vellora
