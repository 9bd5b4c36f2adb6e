#pragma once

// The receipts the Star encoders are checked on: the golden receipts (fixed
// layouts and sections), and sections with every picture, code, drawer and
// cut, each at both paper widths, composed as the composer writes them for
// the `generic` profile.
#include <ostream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/paper.h"
#include "escpos/escpos_commands.h"
#include "receipt/receipt_composer.h"
#include "support/golden_receipts.h"
#include "support/source_tree_path.h"
#include "support/temp_dir.h"

namespace vellora::testing {

struct StarReceipt {
    std::string name;
    Paper paper;
    Bytes job;
};

inline void PrintTo(const StarReceipt& receipt, std::ostream* out) { *out << receipt.name; }

// Logo, native and picture QR codes, native and picture barcodes, both
// drawers, a cut within the receipt and one at its end; text in every
// alignment, bold and double.
inline Json star_sections() {
    const std::string logo =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACgAAAAMCAYAAAAQw/"
        "9NAAAAQklEQVR4XmMU0bD5zzCIARPDIAcsSO5jHGRuBcfsoA/"
        "BIRXFuGKY1pkIb9IaFiE4oJlnNJNQWnQhl4ODskYZ9FEMALORBJdo3KhPAAAAAElFTkSuQmCC";
    return Json::parse(R"({"currency": "EUR", "currency_decimals": 2, "sections": [
      {"type": "drawer", "pin": 2, "on_ms": 100, "off_ms": 500},
      {"type": "logo", "image": ")" +
                       logo + R"(", "align": "right"},
      {"type": "header", "text": "Crêperie Là-Haut"},
      {"type": "text", "text": "Gâteau à la crème\nTotal dû : 15,50 €", "align": "right", "bold": true},
      {"type": "qr", "data": "https://example.org/reçu/42", "size": 4, "error_correction": "Q"},
      {"type": "qr", "data": "image 42", "render": "image", "align": "left"},
      {"type": "barcode", "format": "code128", "data": "T-0099", "hri": "below"},
      {"type": "barcode", "format": "ean13", "data": "590123412345", "hri": "none", "align": "right"},
      {"type": "barcode", "format": "code39", "data": "ABC-42", "render": "image"},
      {"type": "cut", "lines": 2},
      {"type": "text", "text": "Double du client", "size": "double"},
      {"type": "drawer", "pin": 5},
      {"type": "cut"}
    ]})");
}

inline std::vector<StarReceipt> star_receipts() {
    std::vector<StarReceipt> receipts;
    for (const GoldenReceipt& c : GOLDEN_RECEIPTS) {
        const Json data =
            Json::parse(read_file(source_tree_path(VELLORA_RECEIPT_GOLDEN_DIR) / (std::string(c.input) + ".json")));
        receipts.push_back(
            {golden_name(c), paper_of(c.width), format_receipt(data, c.receipt_type, c.width, "ascii", "Caisse 1")});
    }
    for (const Paper paper : {Paper::mm58, Paper::mm80}) {
        const std::string width(paper_name(paper));
        receipts.push_back({"codes_" + width, paper, format_receipt(star_sections(), "standard", width, "ascii")});
    }
    return receipts;
}

}  // namespace vellora::testing
