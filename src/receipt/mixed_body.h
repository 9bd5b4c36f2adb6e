#pragma once

#include <string_view>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "receipt/encode_text.h"

namespace vellora {

// The body of mixed receipts: a stay and the guest's consumptions, each
// group with its subtotal, then a recapitulation and the grand total.
void format_mixed_content(Bytes& commands, const Json& receipt_data, int max_width, int article_width,
                          std::string_view currency, const EncodeText& encode_text, int decimals = 0);

}  // namespace vellora
