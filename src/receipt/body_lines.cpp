#include "receipt/body_lines.h"

#include <cstring>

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

ItemFields item_fields(const Json& item) {
    ItemFields fields;
    if (!item.is_object()) return fields;
    // Keys told apart by length first: one fixed-size compare per key.
    const auto is = [](const std::string& key, std::string_view wanted) {
        return key.size() == wanted.size() && std::memcmp(key.data(), wanted.data(), wanted.size()) == 0;
    };
    for (const auto& [key, value] : item.get_ref<const Json::object_t&>()) {
        const Json** slot = nullptr;
        switch (key.size()) {
            case 4: if (is(key, "name")) slot = &fields.name; break;
            case 5: if (is(key, "price")) slot = &fields.price; break;
            case 8: if (is(key, "quantity")) slot = &fields.quantity; break;
            default: break;
        }
        if (slot && !*slot) *slot = &value;
    }
    return fields;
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
