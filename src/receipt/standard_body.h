#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "receipt/encode_text.h"

namespace vellora {

// The item table of restaurant and bar receipts, with its column header and total.
void format_standard_content(Bytes& commands, const Json& receipt_data, int max_width, int article_width,
                             std::string_view currency, const EncodeText& encode_text, int decimals = 0);

inline constexpr std::string_view STANDARD_COLUMN_HEADER = "Art.  Qt\u00e9 Px    Total";

// Bold column header, LF, dash rule, LF.
void _append_standard_column_header(Bytes& commands, int max_width, const EncodeText& encode_text);

// One item line (article, quantity, unit price, line total) and its LF;
// returns the line total. A line wider than `max_width` narrows its article
// column, or else goes on over several lines, broken between fields. `line`
// is scratch space. Throws ReceiptError for a name that is not text or a
// quantity that is not a whole JSON number.
double _append_standard_item_line(Bytes& commands, std::string& line, const Json& item, int eff_art_width,
                                  int max_width, int decimals, const EncodeText& encode_text);

}  // namespace vellora
