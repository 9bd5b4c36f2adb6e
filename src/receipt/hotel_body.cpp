#include "receipt/hotel_body.h"

#include <algorithm>

#include "base/json.h"
#include "receipt/amounts.h"
#include "receipt/body_lines.h"
#include "receipt/line_fit.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

// A missing value, or one that is not text, simply compares as different, so an odd `type` or
// `category` raises no error here.
bool text_equals(const Json* value, std::string_view expected) {
    return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

// A name shortened to fit its line keeps at least this many code points
// before the amount goes to the next line.
constexpr std::size_t MIN_NAME_KEPT = 6;

// "{name}{middle}{amount} {currency}". When that is longer than the line, the
// name is replaced by its first `keep` code points and "..."; when that is
// still too long, by as few as the line needs, down to MIN_NAME_KEPT; below
// that, the name and middle take a line and the amount goes under them at the
// right. A name that fits prints in its text form whatever its kind; one that
// must be shortened has to be text.
void append_named_amount_line(Bytes& commands, std::string& line, const Json* name, std::string_view middle,
                              double amount, int max_width, std::size_t keep, std::string_view currency, int decimals,
                              const EncodeText& encode_text) {
    const auto width = static_cast<std::size_t>(std::max(max_width, 0));
    const auto build = [&](std::string_view shown_name, bool shortened) {
        line.clear();
        line += shown_name;
        if (shortened) line += "...";
        line += middle;
        append_amount(line, amount, decimals, 0);
        line += ' ';
        line += currency;
        return printed_width(line) <= width;
    };
    const auto emit = [&] {
        encode_text.append(commands, line);
        commands.push_back('\n');
    };
    std::string name_text;
    if (name) append_text_form(name_text, *name);
    if (build(name_text, false) && code_point_count(line) <= width) return emit();
    const std::string& full = name ? required_text(*name, "name") : name_text;
    if (build(first_code_points(full, keep), true)) return emit();
    std::size_t kept = std::min(keep, code_point_count(full) - std::min<std::size_t>(1, code_point_count(full)));
    while (kept >= MIN_NAME_KEPT) {
        if (build(first_code_points(full, kept), true)) return emit();
        const std::size_t excess = printed_width(line) - width;
        if (kept < MIN_NAME_KEPT + excess) break;
        kept -= excess;
    }
    std::string_view head = middle;
    while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
    line = cut_to_width(full, max_width - static_cast<int>(printed_width(head)), "...");
    line += head;
    append_fitting_line(commands, line, max_width, encode_text);
    append_lines(commands, pack_right_aligned({_fmt(amount, decimals), std::string(currency)}, max_width), encode_text);
}

// Code points left for a name once `reserved` columns are set aside for the rest of the line: 32 -
// 15 = 17. A paper no wider than `reserved` gives 0, where a negative difference would be cast to
// a huge size.
std::size_t shortened_name_length(int max_width, int reserved) {
    return max_width > reserved ? static_cast<std::size_t>(max_width - reserved) : 0;
}

}  // namespace

// For a width of 32, the first line takes up to 31 columns and the later ones 30 columns of text
// after their two blanks.
std::vector<std::string> _wrap_words(std::string_view name, int width) {
    // Every part but the first is led by two blanks and still within the
    // line; the first keeps one column spare, as it always has.
    return wrap_at_words(name, width, "  ", width - 1);
}

double _append_accommodation_lines(Bytes& commands, std::string& line, const Json& item, int max_width,
                                   std::string_view currency, const EncodeText& encode_text, int decimals) {
    const Json* name_value = member(item, "name");
    const std::string_view name = name_value ? std::string_view(required_text(*name_value, "name")) : "";
    const double quantity = item_quantity(item);
    const double unit_price = item_price(item);

    if (code_point_count(name) <= static_cast<std::size_t>(max_width) &&
        printed_width(name) <= static_cast<std::size_t>(std::max(max_width, 0))) {
        encode_text.append(commands, name);
        commands.push_back('\n');
    } else {
        append_lines(commands, _wrap_words(name, max_width), encode_text);
    }

    std::string head;
    if (const Json* q = member(item, "quantity"))
        append_text_form(head, *q);
    else
        head += '1';
    head += ' ';
    if (const Json* unit = member(item, "quantity_unit"))
        append_label_value(head, *unit, "quantity_unit");
    else
        head += "nuit(s)";
    head += " x";
    const std::string price = _fmt(unit_price, decimals);
    const std::string per_night = std::string(currency) + "/nuit";
    line.assign("  ");
    line += head;
    line += ' ';
    line += price;
    line += ' ';
    line += per_night;
    if (printed_width(line) <= static_cast<std::size_t>(std::max(max_width, 0))) {
        encode_text.append(commands, line);
        commands.push_back('\n');
        return quantity * unit_price;
    }
    // Too wide: broken between words of the quantity and unit, then before
    // the price, every line indented; the price itself is never broken.
    std::vector<std::string> lines;
    for (std::string& part : wrap_at_words(head, max_width - 2)) lines.push_back("  " + part);
    const auto room = [&](const std::string& l) { return printed_width(l) <= static_cast<std::size_t>(max_width); };
    const std::string amount = price + ' ' + per_night;
    if (!lines.empty() && room(lines.back() + ' ' + amount)) {
        lines.back() += ' ' + amount;
    } else if (room("  " + amount)) {
        lines.push_back("  " + amount);
    } else {
        if (!lines.empty() && room(lines.back() + ' ' + price))
            lines.back() += ' ' + price;
        else
            lines.push_back("  " + price);
        lines.push_back("  " + per_night);
    }
    for (const std::string& l : lines) append_fitting_line(commands, l, max_width, encode_text);
    return quantity * unit_price;
}

// The quantity is not printed; it shows only through the amount. Setting 15 columns aside leaves
// the shortened name 17 code points on 32 columns and 33 on 48.
double _append_extras_line(Bytes& commands, std::string& line, const Json& item, int max_width,
                           std::string_view currency, const EncodeText& encode_text, int decimals) {
    const double amount = item_quantity(item) * item_price(item);
    append_named_amount_line(commands, line, member(item, "name"), ": ", amount, max_width,
                             shortened_name_length(max_width, 15), currency, decimals, encode_text);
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
        append_amount_line(commands, line, "Sous-total:  ", subtotal, max_width, decimals, currency, encode_text);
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
            if (const Json* quantity = member(*item, "quantity"))
                append_text_form(middle, *quantity);
            else
                middle += '1';
            middle += ") ";
            append_named_amount_line(commands, line, member(*item, "name"), middle, amount, max_width,
                                     shortened_name_length(max_width, 20), currency, decimals, encode_text);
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
                throw ReceiptError("Le champ 'discount_amount' doit être un nombre (reçu: " + shown_value(*amount) +
                                   ")");
            discount = amount->get<double>();
        }
    }
    if (discount > 0)
        append_amount_line(commands, line, "Remise:     -", discount, max_width, decimals, currency, encode_text);

    append_total_line(commands, line, total, max_width, decimals, currency, encode_text);
}

}  // namespace vellora
