#pragma once

#include <string>
#include <vector>

#include "receipt/section_types.h"
#include "base/json.h"

namespace vellora {

// The rows of the section table for the drawer pulse, QR codes and barcodes.
void validate_barcode_section(const Json& section, std::vector<std::string>& problems);
SectionFault render_barcode_section(const Json& section, const SectionContext& context);
void validate_qr_section(const Json& section, std::vector<std::string>& problems);
SectionFault render_qr_section(const Json& section, const SectionContext& context);
void validate_drawer_section(const Json& section, std::vector<std::string>& problems);
SectionFault render_drawer_section(const Json& section, const SectionContext& context);

// The receipt members of the fixed layouts: `open_drawer` (true, or the
// drawer section's object without "type") and `qr` (the QR section's object
// without "type"). The validator adds whole messages ("'data.qr': ...").
void validate_receipt_codes(const Json& receipt_data, std::vector<std::string>& problems);
// The QR code, when `qr` is given; throws ReceiptError for a bad one.
void append_receipt_qr(const Json& receipt_data, const SectionContext& context);
// The pulse, when `open_drawer` asks for one; throws ReceiptError for a bad value.
void append_open_drawer(Bytes& commands, const Json& receipt_data);

}  // namespace vellora
