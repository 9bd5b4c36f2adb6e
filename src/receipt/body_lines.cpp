#include "receipt/body_lines.h"

#include <algorithm>

#include "base/json.h"
#include "receipt/amounts.h"
#include "receipt/line_fit.h"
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

void append_amount_line(Bytes& commands, std::string& line, std::string_view label, double amount, int max_width,
                        int decimals, std::string_view currency, const EncodeText& encode_text) {
    // `line` is the caller's scratch buffer: its old text is lost here, so `label` and `currency`
    // must not be views into it.
    line.clear();
    line += label;
    append_amount(line, amount, decimals, 12);
    line += ' ';
    line += currency;
    // The 12 columns are a minimum, so a longer amount widens the line and is caught here. The max
    // keeps a negative width from turning into a huge unsigned one.
    if (printed_width(line) <= static_cast<std::size_t>(std::max(max_width, 0))) {
        encode_text.append(commands, line);
        append_lf(commands);
        return;
    }

    // Too wide: the blanks between the label and the amount give first, down
    // to one; a sign written in the label goes with the number.
    std::string_view words = label;
    std::string amount_text = _fmt(amount, decimals);
    while (!words.empty() && words.back() == ' ') words.remove_suffix(1);
    if (words.ends_with('-')) {
        words.remove_suffix(1);
        while (!words.empty() && words.back() == ' ') words.remove_suffix(1);
        amount_text.insert(0, 1, '-');
    }
    const std::string rest = amount_text + ' ' + std::string(currency);
    // With label "TOTAL:      ", 15000.5 at 2 decimals, "FCFA" and a width of 24, the padded line
    // takes 29 columns. Trimmed, it is 6 for "TOTAL:" and 14 for "15 000,50 FCFA", which leaves a
    // gap of 4.
    const int gap = max_width - static_cast<int>(printed_width(words) + printed_width(rest));
    if (gap >= 1) {
        line.assign(words);
        line.append(static_cast<std::size_t>(gap), ' ');
        line += rest;
        append_fitting_line(commands, line, max_width, encode_text);
        return;
    }
    // No room beside the label: the amount and currency go below it, at the right.
    append_fitting_line(commands, words, max_width, encode_text);
    append_lines(commands, pack_right_aligned({amount_text, std::string(currency)}, max_width), encode_text);
}

void append_total_line(Bytes& commands, std::string& line, double total, int max_width, int decimals,
                       std::string_view currency, const EncodeText& encode_text) {
    append_rule(commands, max_width);
    append_lf(commands);
    commands += ESC_BOLD_ON;
    append_amount_line(commands, line, "TOTAL:      ", total, max_width, decimals, currency, encode_text);
    commands += ESC_BOLD_OFF;
}

const Json* receipt_items(const Json& receipt_data) {
    const Json* items = member(receipt_data, "items");
    if (!is_given(items)) return nullptr;
    if (!items->is_array()) throw ReceiptError("Le champ 'items' doit être une liste d'articles");
    // Checked up front so that callers can read members of each item without testing its type. The
    // pointer returned refers into `receipt_data`, and an empty array is returned as it is, not as
    // nullptr.
    for (const Json& item : *items)
        if (!item.is_object()) throw ReceiptError("Chaque élément de 'items' doit être un objet");
    return items;
}

double item_quantity(const Json& item) {
    const Json* quantity = member(item, "quantity");
    if (!quantity) return 1.0;
    if (!quantity->is_number())
        throw ReceiptError("Quantité invalide: " + shown_value(*quantity) + " (un nombre est attendu)");
    return quantity->get<double>();
}

double item_price(const Json& item) {
    const Json* price = member(item, "price");
    return price ? _sanitize_price(*price) : 0.0;
}

}  // namespace vellora
