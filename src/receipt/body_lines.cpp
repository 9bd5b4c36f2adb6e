#include "receipt/body_lines.h"

#include "receipt/amounts.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

void append_heading(Bytes& commands, std::string_view title, int max_width, const EncodeText& encode_text) {
    commands += ESC_BOLD_ON;
    encode_text.append(commands, title);
    append_lf(commands);
    commands += ESC_BOLD_OFF;
    append_rule(commands, max_width);
    append_lf(commands);
}

void append_amount_line(Bytes& commands, std::string& line, std::string_view label, double amount, int decimals,
                        std::string_view currency, const EncodeText& encode_text) {
    line.clear();
    line += label;
    append_amount(line, amount, decimals, 12);
    line += ' ';
    line += currency;
    encode_text.append(commands, line);
    append_lf(commands);
}

void append_total_line(Bytes& commands, std::string& line, double total, int max_width, int decimals,
                       std::string_view currency, const EncodeText& encode_text) {
    append_rule(commands, max_width);
    append_lf(commands);
    commands += ESC_BOLD_ON;
    append_amount_line(commands, line, "TOTAL:      ", total, decimals, currency, encode_text);
    commands += ESC_BOLD_OFF;
}

const Json* receipt_items(const Json& receipt_data) {
    const Json* items = member(receipt_data, "items");
    if (!is_given(items)) return nullptr;
    if (!items->is_array()) throw ReceiptError("Le champ 'items' doit être une liste d'articles");
    for (const Json& item : *items)
        if (!item.is_object()) throw ReceiptError("Chaque élément de 'items' doit être un objet");
    return items;
}

double item_quantity(const Json& item) {
    const Json* quantity = member(item, "quantity");
    if (!quantity) return 1.0;
    if (!quantity->is_number())
        throw ReceiptError("Quantité invalide: " + shown_value(*quantity) +
                           " (un nombre est attendu)");
    return quantity->get<double>();
}

double item_price(const Json& item) {
    const Json* price = member(item, "price");
    return price ? _sanitize_price(*price) : 0.0;
}

}  // namespace vellora
