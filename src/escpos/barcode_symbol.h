#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "escpos/code_bitmap.h"
#include "escpos/escpos_commands.h"

namespace vellora {

enum class BarcodeFormat { code128, code39, ean13, ean8, itf, upca };

// "code128", "code39", "ean13", "ean8", "itf" or "upca".
std::optional<BarcodeFormat> barcode_format(std::string_view name);
std::string_view barcode_format_name(BarcodeFormat format);

// The data as it prints: EAN-13, EAN-8 and UPC-A given without their check
// digit (12, 7 or 11 digits) get it appended. Nothing, and the reason in
// French, when the format cannot encode the data.
std::optional<std::string> barcode_text(BarcodeFormat format, std::string_view data, std::string& problem);

// EAN/UPC check digit of the digits before it (weights 3 and 1 from the right).
char ean_check_digit(std::string_view digits);

// The printer's own barcode: GS h height, GS w module width, GS H HRI
// position (0 none, 1 above, 2 below), GS k in its function B form (Code
// 128 with the code set prefix "{B"). `text` is barcode_text's result.
Bytes barcode_native_commands(BarcodeFormat format, std::string_view text, int height, int module_width, int hri);

// Widths in dots of the bars and spaces, a bar first, for a module width
// (Code 39 and ITF: narrow elements that wide, wide ones 2.5 times as wide).
std::vector<int> barcode_runs(BarcodeFormat format, std::string_view text, int module_width);

// The bars, `height` dots tall, with a quiet zone of ten modules on each
// side; the module width is lowered until the picture fits `max_dots`
// (nothing when even one dot a module does not fit).
std::optional<CodeBitmap> barcode_bitmap(BarcodeFormat format, std::string_view text, int height, int module_width,
                                         int max_dots);

// The data of a GS k command (its system byte m and what follows) as
// barcode_text gives it, for the preview; nothing for systems or code sets
// we do not draw.
std::optional<std::pair<BarcodeFormat, std::string>> barcode_from_command(unsigned char m, std::string_view data);

}  // namespace vellora
