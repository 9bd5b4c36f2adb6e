#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "receipt/encode_text.h"

namespace vellora {

// The body of hotel receipts: accommodation, restaurant and extras blocks
// with subtotals, an optional discount line and the total.
void format_hotel_content(Bytes& commands, const Json& receipt_data, int max_width, int article_width,
                          std::string_view currency, const EncodeText& encode_text, int decimals = 0);

// The lines of a long name broken at word boundaries: the first of at most
// `width` - 1 columns, the others led by two blanks and within `width`; a
// word too long for a line is split.
std::vector<std::string> _wrap_words(std::string_view name, int width);

// The name lines (wrapped when longer than `max_width`) and the price line of
// one accommodation item (broken before the price when too long); returns its
// amount.
double _append_accommodation_lines(Bytes& commands, std::string& line, const Json& item, int max_width,
                                   std::string_view currency, const EncodeText& encode_text, int decimals);

// "{name}: {amount} {currency}", the name shortened when the line is too long
// (the amount on the next line when shortening is not enough); returns the
// amount.
double _append_extras_line(Bytes& commands, std::string& line, const Json& item, int max_width,
                           std::string_view currency, const EncodeText& encode_text, int decimals);

}  // namespace vellora
