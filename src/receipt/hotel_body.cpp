#include "receipt/hotel_body.h"

#include <algorithm>

#include "receipt/amounts.h"
#include "receipt/body_lines.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

bool text_equals(const Json* value, std::string_view expected) {
    return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

// "{name}{middle}{amount} {currency}". When that is longer than the line, the
// name is replaced by its first `keep` code points and "..." (once, even if
// still too long). A name that fits prints in its text form whatever its
// kind; one that must be shortened has to be text.
void build_named_amount_line(std::string& line, const Json* name, std::string_view middle, double amount,
                             int max_width, std::size_t keep, std::string_view currency, int decimals) {
    const auto build = [&](std::string_view shown_name, bool shortened) {
        line.clear();
        line += shown_name;
        if (shortened) line += "...";
        line += middle;
        append_amount(line, amount, decimals, 0);
        line += ' ';
        line += currency;
    };
    std::string name_text;
    if (name) append_text_form(name_text, *name);
    build(name_text, false);
    if (code_point_count(line) > static_cast<std::size_t>(max_width)) {
        const std::string& full = name ? required_text(*name, "name") : name_text;
        build(first_code_points(full, keep), true);
    }
}

std::size_t shortened_name_length(int max_width, int reserved) {
    return max_width > reserved ? static_cast<std::size_t>(max_width - reserved) : 0;
}

}  // namespace

std::vector<std::string> _wrap_words(std::string_view name, int width) {
    std::vector<std::string> parts;
    std::string current;
    std::size_t current_length = 0;  // code points, trailing blank included
    for (std::string_view word : split_words(name)) {
        const std::size_t word_length = code_point_count(word);
        if (current_length + word_length + 1 <= static_cast<std::size_t>(std::max(width, 0))) {
            current += word;
            current += ' ';
            current_length += word_length + 1;
            continue;
        }
        if (!current.empty()) {
            current.pop_back();
            parts.push_back(std::move(current));
        }
        current.assign(word);
        current += ' ';
        current_length = word_length + 1;
    }
    if (!current.empty()) {
        current.pop_back();
        parts.push_back(std::move(current));
    }
    return parts;
}

double _append_accommodation_lines(Bytes& commands, std::string& line, const Json& item, int max_width,
                                   std::string_view currency, const EncodeText& encode_text, int decimals) {
    const Json* name_value = member(item, "name");
    const std::string_view name = name_value ? std::string_view(required_text(*name_value, "name")) : "";
    const double quantity = item_quantity(item);
    const double unit_price = item_price(item);

    if (code_point_count(name) <= static_cast<std::size_t>(max_width)) {
        encode_text.append(commands, name);
        commands.push_back('\n');
    } else {
        bool first = true;
        for (const std::string& part : _wrap_words(name, max_width)) {
            line.clear();
            if (!first) line += "  ";
            line += part;
            encode_text.append(commands, line);
            commands.push_back('\n');
            first = false;
        }
    }

    line.assign("  ");
    if (const Json* q = member(item, "quantity")) append_text_form(line, *q);
    else line += '1';
    line += ' ';
    if (const Json* unit = member(item, "quantity_unit")) append_label_value(line, *unit, "quantity_unit");
    else line += "nuit(s)";
    line += " x ";
    line += _fmt(unit_price, decimals);
    line += ' ';
    line += currency;
    line += "/nuit";
    encode_text.append(commands, line);
    commands.push_back('\n');
    return quantity * unit_price;
}

double _append_extras_line(Bytes& commands, std::string& line, const Json& item, int max_width,
                           std::string_view currency, const EncodeText& encode_text, int decimals) {
    const double amount = item_quantity(item) * item_price(item);
    build_named_amount_line(line, member(item, "name"), ": ", amount, max_width, shortened_name_length(max_width, 15),
                            currency, decimals);
    encode_text.append(commands, line);
    commands.push_back('\n');
    return amount;
}

void format_hotel_content(Bytes& commands, const Json& receipt_data, int max_width, int /*article_width*/,
                          std::string_view currency, const EncodeText& encode_text, int decimals) {
    std::vector<const Json*> accommodation, restaurant, extras;
    if (const Json* items = receipt_items(receipt_data)) {
        for (const Json& item : *items) {
            const Json* type = member(item, "type");
            if (text_equals(type, "accommodation"))
                accommodation.push_back(&item);
            else if (text_equals(type, "food") && text_equals(member(item, "category"), "Restaurant"))
                restaurant.push_back(&item);
            else
                extras.push_back(&item);
        }
    }

    std::string line;
    line.reserve(96);
    double total = 0.0;
    const auto close_block = [&](double subtotal) {
        append_rule(commands, max_width);
        append_lf(commands);
        append_amount_line(commands, line, "Sous-total:  ", subtotal, decimals, currency, encode_text);
        append_lf(commands);
        total += subtotal;
    };

    if (!accommodation.empty()) {
        append_heading(commands, "D\u00c9TAILS H\u00c9BERGEMENT", max_width, encode_text);
        double subtotal = 0.0;
        for (const Json* item : accommodation)
            subtotal += _append_accommodation_lines(commands, line, *item, max_width, currency, encode_text, decimals);
        close_block(subtotal);
    }
    if (!restaurant.empty()) {
        append_heading(commands, "RESTAURATION", max_width, encode_text);
        double subtotal = 0.0;
        for (const Json* item : restaurant) {
            const double amount = item_quantity(*item) * item_price(*item);
            std::string middle = " (";
            if (const Json* quantity = member(*item, "quantity")) append_text_form(middle, *quantity);
            else middle += '1';
            middle += ") ";
            build_named_amount_line(line, member(*item, "name"), middle, amount, max_width,
                                    shortened_name_length(max_width, 20), currency, decimals);
            encode_text.append(commands, line);
            append_lf(commands);
            subtotal += amount;
        }
        close_block(subtotal);
    }
    if (!extras.empty()) {
        append_heading(commands, "EXTRAS", max_width, encode_text);
        double subtotal = 0.0;
        for (const Json* item : extras)
            subtotal += _append_extras_line(commands, line, *item, max_width, currency, encode_text, decimals);
        close_block(subtotal);
    }

    double discount = 0.0;
    if (const Json* stats = member(receipt_data, "stats")) {
        required_object(*stats, "stats");
        if (const Json* amount = member(*stats, "discount_amount")) {
            if (!amount->is_number())
                throw ReceiptError("Le champ 'discount_amount' doit être un nombre (reçu: " +
                                   shown_value(*amount) + ")");
            discount = amount->get<double>();
        }
    }
    if (discount > 0) append_amount_line(commands, line, "Remise:     -", discount, decimals, currency, encode_text);

    append_total_line(commands, line, total, max_width, decimals, currency, encode_text);
}

}  // namespace vellora
