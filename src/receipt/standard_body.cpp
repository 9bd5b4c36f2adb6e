#include "receipt/standard_body.h"

#include <algorithm>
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
    const ItemFields fields = item_fields(item);
    const std::string_view name = fields.name ? std::string_view(required_text(*fields.name, "name")) : "";

    // The quantity prints as a decimal integer: a fraction or text cannot.
    const Json* quantity_value = fields.quantity;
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

    const double unit_price = fields.price ? _sanitize_price(*fields.price) : 0.0;
    const double line_total = quantity * unit_price;

    // The hot line of every receipt is written straight into the scratch
    // buffer, sized first for the longest it can be.
    AmountText price_text, total_text;
    format_amount(price_text, unit_price, decimals);
    format_amount(total_text, line_total, decimals);
    const std::size_t total_width = static_cast<std::size_t>(std::max(0, 7 + decimals));
    const std::size_t longest = name.size() + static_cast<std::size_t>(std::max(eff_art_width, 0)) + 3 + 24 +
                                std::max<std::size_t>(7, price_text.size) + std::max(total_width, total_text.size);
    if (line.size() < longest) line.resize(longest);
    char* const start = line.data();
    char* out = start;
    const auto put = [&out](std::string_view text) { out = std::copy(text.begin(), text.end(), out); };
    const auto put_right = [&out, &put](std::string_view text, std::size_t width) {
        if (text.size() < width) out = std::fill_n(out, width - text.size(), ' ');
        put(text);
    };

    if (eff_art_width > 0) {
        const auto width = static_cast<std::size_t>(eff_art_width);
        const std::size_t length = code_point_count(name);
        if (length > width) {
            put(first_code_points(name, width - 1));
            *out++ = '.';
        } else {
            put(name);
            out = std::fill_n(out, width - length, ' ');
        }
    }
    *out++ = ' ';
    put_right(std::string_view(quantity_text, quantity_length), 2);
    *out++ = ' ';
    put_right(price_text.view(), 7);
    *out++ = ' ';
    put_right(total_text.view(), total_width);
    encode_text.append(commands, std::string_view(start, static_cast<std::size_t>(out - start)));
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
