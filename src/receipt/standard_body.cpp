#include "receipt/standard_body.h"

#include <charconv>

#include "receipt/amounts.h"
#include "receipt/body_lines.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

void _append_standard_column_header(Bytes& commands, int max_width, const EncodeText& encode_text) {
    append_heading(commands, STANDARD_COLUMN_HEADER, max_width, encode_text);
}

double _append_standard_item_line(Bytes& commands, std::string& line, const Json& item, int eff_art_width,
                                  int decimals, const EncodeText& encode_text) {
    const Json* name_value = member(item, "name");
    const std::string_view name = name_value ? std::string_view(required_text(*name_value, "name")) : "";

    // The quantity prints as a decimal integer: a fraction or text cannot.
    const Json* quantity_value = member(item, "quantity");
    char quantity_text[24] = "1";
    std::size_t quantity_length = 1;
    double quantity = 1.0;
    if (quantity_value) {
        char* end = quantity_text;
        if (quantity_value->is_number_integer()) {
            end = std::to_chars(quantity_text, quantity_text + sizeof quantity_text,
                                quantity_value->get<std::int64_t>()).ptr;
        } else if (quantity_value->is_number_unsigned()) {
            end = std::to_chars(quantity_text, quantity_text + sizeof quantity_text,
                                quantity_value->get<std::uint64_t>()).ptr;
        } else {
            throw ReceiptError("Quantité invalide pour l'article '" + std::string(name) + "': " +
                               shown_value(*quantity_value) +
                               " (un nombre entier est attendu)");
        }
        quantity_length = static_cast<std::size_t>(end - quantity_text);
        quantity = quantity_value->get<double>();
    }

    const double unit_price = item_price(item);
    const double line_total = quantity * unit_price;

    line.clear();
    if (eff_art_width > 0) {
        const auto width = static_cast<std::size_t>(eff_art_width);
        if (code_point_count(name) > width) {
            line += first_code_points(name, width - 1);
            line += '.';
        } else {
            append_left_aligned(line, name, width);
        }
    }
    line += ' ';
    append_right_aligned(line, std::string_view(quantity_text, quantity_length), 2);
    line += ' ';
    append_right_aligned(line, _fmt(unit_price, decimals), 7);
    line += ' ';
    append_right_aligned(line, _fmt(line_total, decimals), static_cast<std::size_t>(7 + decimals));
    encode_text.append(commands, line);
    append_lf(commands);
    return line_total;
}

void format_standard_content(Bytes& commands, const Json& receipt_data, int max_width, int article_width,
                             std::string_view currency, const EncodeText& encode_text, int decimals) {
    const Json* items = receipt_items(receipt_data);
    if (!items) return;
    const int eff_art_width = article_width - decimals;

    _append_standard_column_header(commands, max_width, encode_text);
    std::string line;
    line.reserve(96);
    double total = 0.0;
    for (const Json& item : *items)
        total += _append_standard_item_line(commands, line, item, eff_art_width, decimals, encode_text);
    append_total_line(commands, line, total, max_width, decimals, currency, encode_text);
}

}  // namespace vellora
