#include "receipt/mixed_body.h"

#include <string>
#include <vector>

#include "base/json.h"
#include "receipt/body_lines.h"
#include "receipt/hotel_body.h"
#include "receipt/standard_body.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

enum class Group { accommodation, food, drink, discount, extras };

// A missing type, one that is not text and an unknown one all give extras, so such an item is
// still printed and counted.
Group group_of(const Json& item) {
    const Json* type = member(item, "type");
    if (!type || !type->is_string()) return Group::extras;
    const std::string& t = type->get_ref<const std::string&>();
    if (t == "accommodation") return Group::accommodation;
    if (t == "food") return Group::food;
    if (t == "drink") return Group::drink;
    if (t == "discount") return Group::discount;
    return Group::extras;
}

// Each of these labels is 13 columns wide, padded where needed; keep them equal when changing one.
// They serve both the subtotals and the recapitulation.
constexpr std::string_view ACCOMMODATION_LABEL = "H\u00e9bergement: ";
constexpr std::string_view CONSUMPTION_LABEL = "Consommation:";
constexpr std::string_view EXTRAS_LABEL = "Extras:      ";

}  // namespace

void format_mixed_content(Bytes& commands, const Json& receipt_data, int max_width, int article_width,
                          std::string_view currency, const EncodeText& encode_text, int decimals) {
    std::vector<const Json*> accommodation, food, drink, discounts, extras;
    if (const Json* items = receipt_items(receipt_data)) {
        for (const Json& item : *items) {
            switch (group_of(item)) {
                case Group::accommodation: accommodation.push_back(&item); break;
                case Group::food: food.push_back(&item); break;
                case Group::drink: drink.push_back(&item); break;
                case Group::discount: discounts.push_back(&item); break;
                case Group::extras: extras.push_back(&item); break;
            }
        }
    }
    const int eff_art_width = article_width - decimals;

    std::string line;
    line.reserve(96);
    const auto close_block = [&](std::string_view label, double subtotal) {
        append_rule(commands, max_width);
        append_lf(commands);
        append_amount_line(commands, line, label, subtotal, max_width, decimals, currency, encode_text);
        append_lf(commands);
    };

    double accommodation_total = 0.0;
    if (!accommodation.empty()) {
        append_heading(commands, "H\u00c9BERGEMENT", max_width, encode_text);
        for (const Json* item : accommodation)
            accommodation_total +=
                _append_accommodation_lines(commands, line, *item, max_width, currency, encode_text, decimals);
        close_block(ACCOMMODATION_LABEL, accommodation_total);
    }

    double food_total = 0.0, drink_total = 0.0;
    if (!food.empty() || !drink.empty()) {
        append_heading(commands, "CONSOMMATIONS", max_width, encode_text);
        _append_standard_column_header(commands, max_width, encode_text);
        for (const Json* item : food)
            food_total +=
                _append_standard_item_line(commands, line, *item, eff_art_width, max_width, decimals, encode_text);
        for (const Json* item : drink)
            drink_total +=
                _append_standard_item_line(commands, line, *item, eff_art_width, max_width, decimals, encode_text);
        close_block(CONSUMPTION_LABEL, food_total + drink_total);
    }

    double extras_total = 0.0;
    if (!extras.empty()) {
        append_heading(commands, "EXTRAS", max_width, encode_text);
        for (const Json* item : extras)
            extras_total += _append_extras_line(commands, line, *item, max_width, currency, encode_text, decimals);
        close_block(EXTRAS_LABEL, extras_total);
    }

    // A discount counts its unit price once, whatever its quantity.
    double discount_total = 0.0;
    for (const Json* item : discounts) discount_total += item_price(*item);
    if (discount_total != 0)
        append_amount_line(commands, line, "Remise:     ", discount_total, max_width, decimals, currency, encode_text);

    append_heading(commands, "R\u00c9CAPITULATIF", max_width, encode_text);
    if (accommodation_total > 0)
        append_amount_line(commands, line, ACCOMMODATION_LABEL, accommodation_total, max_width, decimals, currency,
                           encode_text);
    if (food_total > 0 || drink_total > 0)
        append_amount_line(commands, line, CONSUMPTION_LABEL, food_total + drink_total, max_width, decimals, currency,
                           encode_text);
    if (extras_total > 0)
        append_amount_line(commands, line, EXTRAS_LABEL, extras_total, max_width, decimals, currency, encode_text);
    if (discount_total != 0)
        append_amount_line(commands, line, "Remise:      ", discount_total, max_width, decimals, currency, encode_text);

    append_total_line(commands, line, accommodation_total + food_total + drink_total + extras_total + discount_total,
                      max_width, decimals, currency, encode_text);
}

}  // namespace vellora
