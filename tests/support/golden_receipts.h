#pragma once

#include <ostream>
#include <string>

namespace vellora::testing {

// The receipts kept as golden files, each at both paper widths: the receipt
// descriptions are tests/receipt/golden/<input>.json.
struct GoldenReceipt {
    const char* input;
    const char* receipt_type;
    const char* width;
};

inline constexpr GoldenReceipt GOLDEN_RECEIPTS[] = {
    {"standard", "food", "58mm"},     {"standard", "food", "80mm"},     {"hotel", "hotel", "58mm"},
    {"hotel", "hotel", "80mm"},       {"mixed", "mixed", "58mm"},       {"mixed", "mixed", "80mm"},
    {"sections", "standard", "58mm"}, {"sections", "standard", "80mm"},
};

// "standard_58mm": the golden file's name without its extension, and the test's.
inline std::string golden_name(const GoldenReceipt& c) { return std::string(c.input) + "_" + c.width; }

inline void PrintTo(const GoldenReceipt& c, std::ostream* out) {
    *out << c.input << " " << c.receipt_type << " " << c.width;
}

}  // namespace vellora::testing
