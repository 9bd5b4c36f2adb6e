#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "receipt/sections/section_types.h"

namespace vellora {

// The receipt members of the fixed layouts: `open_drawer` (true, or the
// drawer section's object without "type") and `qr` (the QR section's object
// without "type"). The validator adds whole messages ("'data.qr': ...").
void validate_receipt_codes(const Json& receipt_data, std::vector<std::string>& problems);
// The QR code, when `qr` is given; throws ReceiptError for a bad one.
void append_receipt_qr(const Json& receipt_data, const SectionContext& context);
// The pulse, when `open_drawer` asks for one; throws ReceiptError for a bad value.
void append_open_drawer(Bytes& commands, const Json& receipt_data);

}  // namespace vellora
