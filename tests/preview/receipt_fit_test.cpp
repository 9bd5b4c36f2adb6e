// Every line the composer writes fits the paper: receipts of every layout, at
// both widths, with short and long names and amounts, drawn by the preview's
// renderer, which counts the lines the printer would have broken.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "base/paper.h"
#include "preview/escpos_render.h"
#include "receipt/receipt_composer.h"

namespace vellora {
namespace {

// A name and an amount that both builders below put in most texts and prices of a receipt, so one
// sample tries the fit of all those places at once.
struct Sample {
    const char* name;
    double price;
};

Json items_of_every_type(const Sample& s) {
    Json items = Json::array();
    for (const char* type : {"accommodation", "food", "drink", "discount", "laundry"}) {
        Json item = {{"name", s.name}, {"quantity", 3}, {"price", s.price}, {"type", type}};
        if (std::string(type) == "food") item["category"] = "Restaurant";
        if (std::string(type) == "discount") item["price"] = -s.price;
        items.push_back(item);
    }
    items.push_back({{"name", s.name},
                     {"quantity", 12},
                     {"price", s.price},
                     {"quantity_unit", "nuit(s) en suite"},
                     {"type", "accommodation"}});
    return items;
}

// Data for the fixed layouts with every block filled. The name goes into most fields; the phone,
// date and change texts are long by themselves, so even the short "Eau" sample has long lines to
// fit.
Json fixed_receipt(const Sample& s, int decimals, const char* currency) {
    // A std::string, because "ORD-" + s.name would add two pointers and not compile.
    const std::string name = s.name;
    return {{"currency", currency},
            {"currency_decimals", decimals},
            {"header",
             {{"business_name", name},
              {"address", name},
              {"phone", "+225 07 08 09 10 11 12 13 14 15"},
              {"order_type", "COMMANDE À EMPORTER POUR " + name},
              {"receipt_number", "ORD-" + name},
              {"date", "lundi 15 janvier 2024 à 12:30:45 (heure locale d'Abidjan)"}}},
            {"client_info", name},
            {"room_info", "Chambre " + name + "\nArrivée le 15/01/2024, départ le 18/01/2024 à midi"},
            {"items", items_of_every_type(s)},
            {"stats", {{"discount_amount", s.price}}},
            {"footer",
             {{"payment_method", name},
              {"payment_status", name},
              {"thank_you_message", name},
              {"additional_message", name},
              {"website", name}}},
            {"change_info",
             {{"formatted_amount", "12 500 000 FCFA rendus sur un billet de 20 000 000 FCFA"},
              {"status_text", name},
              {"change_given", true},
              {"change_given_at", "15/01/2024 12:31 par " + name},
              {"status", "pending"}}}};
}

// Data for a receipt described by its sections. Some of them ask for more than a line of receipt
// paper holds, such as key_width 99, so the composer has to cut them down. The ten-column table
// gets a row of only three cells.
Json free_receipt(const Sample& s, int decimals, const char* currency) {
    const Json row = {s.name, 3, s.price};
    Json wide_columns = Json::array();
    Json wide_row = Json::array();
    // Twelve columns of 6 ask for 72 characters. Even columns hold the name as text and odd ones
    // the amount as a price.
    for (int i = 0; i < 12; ++i) {
        wide_columns.push_back({{"label", "Col"}, {"width", 6}, {"format", i % 2 ? "price" : "text"}});
        // Both branches are wrapped in Json because a double and a const char* have no common type
        // for the conditional.
        wide_row.push_back(i % 2 ? Json(s.price) : Json(s.name));
    }
    return {{"currency", currency},
            {"currency_decimals", decimals},
            {"sections",
             {{{"type", "header"}, {"text", "Le Baobab"}},
              {{"type", "separator"}, {"char", "-=→"}},
              {{"type", "keyvalue"},
               {"rows", {{{"key", s.name}, {"value", s.price}}, {{"key", "Total"}, {"value", s.name}}}}},
              {{"type", "keyvalue"}, {"key_width", 99}, {"rows", {{{"key", s.name}, {"value", s.price}}}}},
              {{"type", "table"}, {"columns", {"Article", "Qté", "Prix"}}, {"rows", {row}}},
              {{"type", "table"},
               {"columns", {"Article", "Qté", "PU", "Total"}},
               {"rows", {{s.name, 3, s.price, s.price}}}},
              {{"type", "table"}, {"columns", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}}, {"rows", {row}}},
              {{"type", "table"},
               {"columns",
                {{{"label", "Article"}, {"width", 20}},
                 {{"label", "Prix"}, {"width", 20}, {"format", "price"}, {"align", "right"}}}},
               {"rows", {{s.name, s.price}}}},
              {{"type", "table"}, {"columns", wide_columns}, {"rows", {wide_row}}}}}};
}

TEST(ComposedLines, NoLineIsWiderThanThePaper) {
    const Sample samples[] = {
        {"Eau", 500},
        {"Suite présidentielle vue lagune Ébrié, terrasse → piscine et petit-déjeuner compris", 9999999999},
        {"Café", 9999999999},
        {"Suite présidentielle vue lagune Ébrié, terrasse → piscine et petit-déjeuner compris", 1250.5},
        {"Champagne_millesime_grande_cuvee_de_la_maison_en_magnum", 150000},
    };
    int receipts = 0;
    for (const char* width : {"58mm", "80mm"}) {
        for (const int decimals : {0, 2, 3}) {
            for (const Sample& s : samples) {
                for (const char* currency : {"FCFA", "€"}) {
                    for (const char* type : {"standard", "food", "drink", "hotel", "mixed", "free"}) {
                        const bool free = std::string(type) == "free";
                        const Json data =
                            free ? free_receipt(s, decimals, currency) : fixed_receipt(s, decimals, currency);
                        const Bytes job = format_receipt(data, free ? "standard" : type, width, "ascii", "Caisse 1");
                        const ReceiptPicture picture = render_escpos(job, paper_geometry(paper_of(width)).dots);
                        EXPECT_EQ(picture.wrapped_lines, 0) << type << " " << width << ", " << decimals << " decimals, "
                                                            << currency << ", '" << s.name << "' at " << s.price;
                        EXPECT_EQ(picture.skipped_commands, 0);
                        ++receipts;
                    }
                }
            }
        }
    }
    EXPECT_EQ(receipts, 2 * 3 * 5 * 2 * 6);
}

}  // namespace
}  // namespace vellora
