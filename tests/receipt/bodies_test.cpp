#include <gtest/gtest.h>

#include "base/json.h"
#include "escpos/byte_hex.h"
#include "escpos/text_encoding.h"
#include "receipt/amounts.h"
#include "receipt/hotel_body.h"
#include "receipt/mixed_body.h"
#include "receipt/receipt_error.h"
#include "receipt/standard_body.h"
#include "receipt/text_layout.h"
#include "receipt_test_support.h"
#include "support/log_capture.h"

namespace vellora {
namespace {

using testing::ascii_text;
using testing::dump;
using testing::hex;
using testing::LogCapture;

using BodyFunction = void (*)(Bytes&, const Json&, int, int, std::string_view, const EncodeText&, int);

std::string body(BodyFunction f, const char* json, int decimals = 0, int max_width = 32, int article_width = 13) {
    Bytes commands;
    f(commands, Json::parse(json), max_width, article_width, "FCFA", ascii_text(), decimals);
    return dump(commands);
}

const std::string RULE = std::string(32, '-') + "[LF]\n";

TEST(StandardBody, NothingWithoutItems) {
    for (const char* json : {R"({})", R"({"items": null})", R"({"items": []})", R"({"items": false})"})
        EXPECT_EQ(body(format_standard_content, json), "") << json;
}

TEST(StandardBody, ItemLinesAndTotal) {
    EXPECT_EQ(body(format_standard_content, R"({"items": [
                  {"name": "Café au lait x", "quantity": 2, "price": 1500},
                  {"name": "Poulet braisé et frites", "price": "5 000 FCFA", "type": "drink"},
                  {"name": "Eau", "quantity": 100, "price": 500},
                  {"name": "Champagne", "price": "1 500 000"},
                  {"name": "Offert", "quantity": 3},
                  {"quantity": 1, "price": 0.5}]})"),
              "[ESC E 1]Art.  Qté Px    Total[LF]\n"
              "[ESC E 0]" +
                  RULE +
                  "Café au lait.  2   1 500   3 000[LF]\n"
                  "Poulet brais.  1   5 000   5 000[LF]\n"
                  "Eau          100     500  50 000[LF]\n"  // the article column gives the room
                  "Champagne  1 1 500 000 1 500 000[LF]\n"  // a long price takes it too
                  "Offert         3       0       0[LF]\n"
                  "               1       0       0[LF]\n" +  // 0.5 rounds to even
                  RULE +
                  "[ESC E 1]TOTAL:         1 558 000 FCFA[LF]\n"
                  "[ESC E 0]");
}

TEST(StandardBody, DecimalsNarrowTheArticleColumn) {
    EXPECT_EQ(body(format_standard_content,
                   R"({"items": [{"name": "Jus d'orange pressé", "quantity": 3, "price": 1.25}]})", 2),
              "[ESC E 1]Art.  Qté Px    Total[LF]\n[ESC E 0]" + RULE + "Jus d'oran.  3    1,25      3,75[LF]\n" + RULE +
                  "[ESC E 1]TOTAL:              3,75 FCFA[LF]\n[ESC E 0]");
    EXPECT_EQ(
        body(format_standard_content, R"({"items": [{"name": "Menu du jour complet", "price": 4500}]})", 0, 48, 24),
        "[ESC E 1]Art.  Qté Px    Total[LF]\n[ESC E 0]" + std::string(48, '-') + "[LF]\n" +
            "Menu du jour complet      1   4 500   4 500[LF]\n" + std::string(48, '-') + "[LF]\n" +
            "[ESC E 1]TOTAL:             4 500 FCFA[LF]\n[ESC E 0]");
}

TEST(StandardBody, TotalOfHalvesRoundsToEven) {
    EXPECT_NE(
        body(format_standard_content, R"({"items": [{"price": 1000}, {"quantity": 2, "price": 250}, {"price": 0.5}]})")
            .find("TOTAL:             1 500 FCFA"),
        std::string::npos);
}

TEST(StandardBody, QuantitiesThatCannotPrintFail) {
    for (const char* item : {R"({"quantity": 1.5})", R"({"quantity": 2.0})", R"({"quantity": "2"})",
                             R"({"quantity": true})", R"({"quantity": null})", R"({"name": 7})"}) {
        const std::string json = std::string(R"({"items": [)") + item + "]}";
        EXPECT_THROW(body(format_standard_content, json.c_str()), ReceiptError) << item;
    }
}

// The item line is written in pieces (the name encoded alone, the rest copied
// as it is); its bytes and warnings must be those of encoding the whole line
// at once, for names that fit code page 858, need the fold, are cut, or are
// malformed before or after the cut.
TEST(StandardBody, ItemLineBytesEqualEncodingTheWholeLine) {
    const std::string names[] = {
        "",
        "Eau",
        "Café au lait x",
        "Poulet braisé et frites",
        "Crème brûlée n°42",
        "ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ",
        "Jus 2€ frais",
        "Thé\u00a0vert¤",
        "cœur de bœuf",
        "naïve ☺",
        "e\u0301te\u0301",
        "ıx",
        "abcdefghijklm→xyz",         // the arrow is cut off at 14 columns, kept at 24
        "abcdefghijklm→",            // exactly 14: the arrow stays and the line is folded
        "abcdefghijkl\u00e9\u2192",  // 14 with an accent before the arrow
        "caf\xC3",
        "ab\x80"
        "cdefghijklmnopq",
        "abcdefghijklmnop\xFF",
        "\xE2\x82"
        "A",
    };
    for (const int decimals : {0, 2, 14}) {  // 14 leaves no article column at 58 mm
        for (const int article_width : {14, 24}) {
            const auto width = static_cast<std::size_t>(article_width - decimals);
            for (const std::string& name : names) {
                const Json item = {{"name", name}, {"quantity", 3}, {"price", 1250.5}};
                std::string line = width == 0 ? ""
                                   : code_point_count(name) > width
                                       ? std::string(first_code_points(name, width - 1)) + "."
                                       : name + std::string(width - code_point_count(name), ' ');
                line += "  3 ";
                append_amount(line, 1250.5, decimals, 7);
                line += ' ';
                append_amount(line, 3751.5, decimals, static_cast<std::size_t>(7 + decimals));

                LogCapture expected_log;
                Bytes expected = "X";
                expected += safe_encode_french(line);
                expected += '\n';
                const auto expected_warnings = expected_log.count_containing("non encodables");

                LogCapture log;
                Bytes commands = "X";
                std::string scratch;
                // A line as wide as it comes out: this is about the bytes, not the fit.
                _append_standard_item_line(commands, scratch, item, article_width - decimals, 200, decimals,
                                           ascii_text());
                EXPECT_EQ(hex(commands), hex(expected)) << "'" << name << "' " << decimals << " " << article_width;
                EXPECT_EQ(log.count_containing("non encodables"), expected_warnings) << "'" << name << "'";
            }
        }
    }
}

// What an item line prints, written out: the name column padded to its width
// (counted in characters of the name as given) or cut with ".", then quantity,
// unit price and total. The fold to ASCII may widen a line (an arrow becomes
// "->"); 14 decimals at 58 mm leave no name column at all. Code page 858 bytes:
// 0x82 é, 0x8A è, 0x96 û, 0xF8 °.
TEST(StandardBody, ItemLinesAsPrinted) {
    struct Case {
        const char* name;
        int decimals;
        int article_width;
        const char* printed;
    };
    const Case cases[] = {
        {"Café", 0, 13,
         "Caf\x82"
         "           3   1 250   3 752\n"},
        {"Poulet braisé et frites", 0, 13, "Poulet brais.  3   1 250   3 752\n"},
        {"abcdefghijk→", 0, 13, "abcdefghijk->  3   1 250   3 752\n"},    // 13 once folded: the padding gives
        {"abcdefghijklm→", 0, 13, "abcdefghijkl.  3   1 250   3 752\n"},  // the arrow is cut off
        {"abcdefghijklm→xyz", 0, 24, "abcdefghijklm->xyz         3   1 250   3 752\n"},
        {"cœur de bœuf", 2, 24, "coeur de boeuf            3 1 250,50  3 751,50\n"},
        {"Crème brûlée n°42", 2, 24,
         "Cr\x8A"
         "me br\x96"
         "l\x82"
         "e n\xF8"
         "42       3 1 250,50  3 751,50\n"},
        {"Thé\u00a0vert¤", 2, 13,
         "Th\x82"
         " vert    3 1 250,50  3 751,50\n"},
        {"caf\xC3", 0, 13, "caf?           3   1 250   3 752\n"},
        // No room for an article column, nor for both amounts on one line.
        {"naïve ☺", 14, 13, "  3 1 250,50000000000000\n            3 751,50000000000000\n"},
    };
    for (const Case& c : cases) {
        Bytes commands;
        std::string scratch;
        _append_standard_item_line(commands, scratch, Json{{"name", c.name}, {"quantity", 3}, {"price", 1250.5}},
                                   c.article_width - c.decimals, c.article_width == 24 ? 48 : 32, c.decimals,
                                   ascii_text());
        EXPECT_EQ(hex(commands), hex(c.printed)) << c.name << " " << c.decimals << " " << c.article_width;
    }
}

TEST(StandardBody, QuantitiesBeyondSignedRangePrintWhole) {
    Bytes commands;
    std::string scratch;
    _append_standard_item_line(commands, scratch, Json::parse(R"({"name": "Vis", "quantity": 18446744073709551615})"),
                               13, 32, 0, ascii_text());
    // No room beside the name: the fields follow on lines of their own, right-aligned.
    EXPECT_EQ(commands, "Vis\n    18446744073709551615       0\n                               0\n");
}

// Lines that would pass the paper's edge: the article column gives the room
// (down to 6 columns), then the fields that have none left go on below,
// right-aligned, whole.
TEST(StandardBody, ItemLinesFitThePaper) {
    struct Case {
        const char* item;
        int decimals, max_width;
        const char* printed;
    };
    const Case cases[] = {
        {R"({"name": "Champagne brut", "price": 1500000})", 0, 32, "Champagn.  1 1 500 000 1 500 000\n"},
        {R"({"name": "Vin", "quantity": 12, "price": 150000.5})", 2, 48,
         "Vin                   12 150 000,50 1 800 006,00\n"},
        {R"({"name": "Suite présidentielle", "price": 9999999999})", 2, 32,
         "Suite pr\x82s.  1 9 999 999 999,00\n                9 999 999 999,00\n"},
        {R"({"name": "Suite", "quantity": 10, "price": 9999999999})", 3, 32,
         "Suite      10 9 999 999 999,000\n              99 999 999 990,000\n"},
        {R"({"name": "Eau", "quantity": 3, "price": 9999999999})", 0, 48,
         "Eau               3 9 999 999 999 29 999 999 997\n"},
    };
    for (const Case& c : cases) {
        Bytes commands;
        std::string scratch;
        _append_standard_item_line(commands, scratch, Json::parse(c.item), (c.max_width == 48 ? 24 : 13) - c.decimals,
                                   c.max_width, c.decimals, ascii_text());
        EXPECT_EQ(commands, c.printed) << c.item;
    }
}

// Amount lines too wide for 32 columns: the blanks before the amount give,
// then the amount and currency go below, right-aligned; a name gives before
// its amount, and a number is never split.
TEST(HotelBody, LongAmountsStayWholeWithinTheLine) {
    EXPECT_EQ(body(format_hotel_content, R"({"items": [
                  {"name": "Blanchisserie express", "price": 9999999999},
                  {"name": "Bar", "price": 9999999999}],
                  "stats": {"discount_amount": 9999999999}})",
                   3),
              "[ESC E 1]EXTRAS[LF]\n[ESC E 0]" + RULE +
                  "Blanchisserie express:[LF]\n"
                  "          9 999 999 999,000 FCFA[LF]\n"
                  "Bar: 9 999 999 999,000 FCFA[LF]\n" +
                  RULE +
                  "Sous-total:[LF]\n"
                  "         19 999 999 998,000 FCFA[LF]\n[LF]\n"
                  "Remise:  -9 999 999 999,000 FCFA[LF]\n" +
                  RULE + "[ESC E 1]TOTAL:   19 999 999 998,000 FCFA[LF]\n[ESC E 0]");
    EXPECT_EQ(body(format_hotel_content, R"({"items": [{"name": "Pressing chemise", "price": 99999999}]})", 2),
              "[ESC E 1]EXTRAS[LF]\n[ESC E 0]" + RULE + "Pressing ...: 99 999 999,00 FCFA[LF]\n" +
                  RULE +  // the name gives
                  "Sous-total:  99 999 999,00 FCFA[LF]\n[LF]\n" + RULE +
                  "[ESC E 1]TOTAL:      99 999 999,00 FCFA[LF]\n[ESC E 0]");
}

TEST(HotelBody, AllGroupsWithSubtotalsDiscountAndTotal) {
    EXPECT_EQ(body(format_hotel_content, R"({
        "items": [
          {"name": "Suite Junior Premium Lagune Balcon panoramique", "type": "accommodation", "quantity": 2, "price": 15000},
          {"name": "Brochettes de capitaine grillées", "type": "food", "category": "Restaurant", "quantity": 2, "price": 4500},
          {"name": "Salade", "type": "food", "category": "Restaurant", "quantity": 1.5, "price": "2 000"},
          {"name": "Blanchisserie express du soir", "type": "service", "price": 3000},
          {"name": "Petit-déjeuner", "type": "food", "category": "Bar", "price": 2500},
          {"name": "Coca", "type": "drink", "quantity": 2, "price": 500},
          {"name": "Geste commercial", "type": "discount", "price": -1000},
          {"name": "Chambre Standard Double Jardin.", "type": "accommodation", "price": 20000, "quantity_unit": "nuit"}],
        "stats": {"discount_amount": 2000}})"),
              "[ESC E 1]DÉTAILS HÉBERGEMENT[LF]\n[ESC E 0]" + RULE +
                  "Suite Junior Premium Lagune[LF]\n"
                  "  Balcon panoramique[LF]\n"
                  "  2 nuit(s) x 15 000 FCFA/nuit[LF]\n"
                  "Chambre Standard Double Jardin.[LF]\n"
                  "  1 nuit x 20 000 FCFA/nuit[LF]\n" +
                  RULE +
                  "Sous-total:        50 000 FCFA[LF]\n[LF]\n"
                  "[ESC E 1]RESTAURATION[LF]\n[ESC E 0]" +
                  RULE +
                  "Brochettes d... (2) 9 000 FCFA[LF]\n"
                  "Salade (1.5) 3 000 FCFA[LF]\n" +
                  RULE +
                  "Sous-total:        12 000 FCFA[LF]\n[LF]\n"
                  "[ESC E 1]EXTRAS[LF]\n[ESC E 0]" +
                  RULE +
                  "Blanchisserie exp...: 3 000 FCFA[LF]\n"
                  "Petit-déjeuner: 2 500 FCFA[LF]\n"
                  "Coca: 1 000 FCFA[LF]\n"
                  "Geste commercial: -1 000 FCFA[LF]\n" +
                  RULE +
                  "Sous-total:         5 500 FCFA[LF]\n[LF]\n"
                  "Remise:     -       2 000 FCFA[LF]\n" +
                  RULE + "[ESC E 1]TOTAL:            67 500 FCFA[LF]\n[ESC E 0]");
}

TEST(HotelBody, WordWrapOfLongNames) {
    const std::string forty(40, 'W');
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        // A word longer than a line is split; what follows goes on after it.
        {forty + " suite", {forty.substr(0, 31), "  " + forty.substr(31) + " suite"}},
        {"  Suite  Junior   Premium Lagune Balcon panoramique  ",
         {"Suite Junior Premium Lagune", "  Balcon panoramique"}},
        // Indented parts stay within the line: 30 columns after the indent.
        {"Chambre " + std::string(30, 'x') + " " + std::string(30, 'y') + " z",
         {"Chambre", "  " + std::string(30, 'x'), "  " + std::string(30, 'y'), "  z"}},
        {std::string(40, ' '), {}},
    };
    for (const auto& [name, parts] : cases) EXPECT_EQ(_wrap_words(name, 32), parts) << name;

    // A name of exactly 32 characters is not wrapped; one of blanks only prints no name line.
    EXPECT_EQ(
        body(format_hotel_content, (R"({"items": [{"type": "accommodation", "price": 1, "name": ")" + forty +
                                    R"( suite"}, {"type": "accommodation", "name": ")" + std::string(40, ' ') +
                                    R"("}, {"type": "accommodation", "name": "Chambre Familiale Vue Jardin 204"}]})")
                                       .c_str()),
        "[ESC E 1]DÉTAILS HÉBERGEMENT[LF]\n[ESC E 0]" + RULE + forty.substr(0, 31) + "[LF]\n  " + forty.substr(31) +
            " suite[LF]\n" + "  1 nuit(s) x 1 FCFA/nuit[LF]\n  1 nuit(s) x 0 FCFA/nuit[LF]\n" +
            "Chambre Familiale Vue Jardin 204[LF]\n  1 nuit(s) x 0 FCFA/nuit[LF]\n" + RULE +
            "Sous-total:             1 FCFA[LF]\n[LF]\n" + RULE +
            "[ESC E 1]TOTAL:                 1 FCFA[LF]\n[ESC E 0]");
}

TEST(HotelBody, WithoutItemsOnlyDiscountAndTotal) {
    const std::string total = RULE + "[ESC E 1]TOTAL:                 0 FCFA[LF]\n[ESC E 0]";
    EXPECT_EQ(body(format_hotel_content, R"({})"), total);
    EXPECT_EQ(body(format_hotel_content, R"({"stats": {"discount_amount": 0}})"), total);
    EXPECT_EQ(body(format_hotel_content, R"({"stats": {"discount_amount": -5}})"), total);
    EXPECT_EQ(body(format_hotel_content, R"({"stats": {"discount_amount": 1500.5}})"),
              "Remise:     -       1 500 FCFA[LF]\n" + total);
}

TEST(HotelBody, ValuesThatFail) {
    for (const char* json :
         {R"({"stats": null})", R"({"stats": {"discount_amount": null}})",
          R"({"items": [{"type": "accommodation", "name": 5}]})", R"({"items": [{"type": "x", "quantity": "2"}]})",
          R"({"items": [{"type": "x", "name": 123456789, "price": 1e12}]})"})
        EXPECT_THROW(body(format_hotel_content, json), ReceiptError) << json;
    // A name of another kind prints in its text form while the line fits.
    EXPECT_NE(body(format_hotel_content, R"({"items": [{"name": 42, "price": 1}]})").find("42: 1 FCFA"),
              std::string::npos);
}

TEST(MixedBody, BlocksInOrderThenRecapitulation) {
    EXPECT_EQ(body(format_mixed_content, R"({"items": [
          {"name": "Remise fidélité", "type": "discount", "quantity": 3, "price": -5000},
          {"name": "Coca", "type": "drink", "quantity": 2, "price": 500},
          {"name": "Blanchisserie", "price": 3000},
          {"name": "Chambre Deluxe", "type": "accommodation", "quantity": 2, "price": 25000},
          {"name": "Poulet DG", "type": "food", "category": "Bar", "price": 6000}]})"),
              "[ESC E 1]HÉBERGEMENT[LF]\n[ESC E 0]" + RULE +
                  "Chambre Deluxe[LF]\n  2 nuit(s) x 25 000 FCFA/nuit[LF]\n" + RULE +
                  "Hébergement:       50 000 FCFA[LF]\n[LF]\n"
                  "[ESC E 1]CONSOMMATIONS[LF]\n[ESC E 0]" +
                  RULE + "[ESC E 1]Art.  Qté Px    Total[LF]\n[ESC E 0]" + RULE +
                  "Poulet DG      1   6 000   6 000[LF]\n"
                  "Coca           2     500   1 000[LF]\n" +
                  RULE +
                  "Consommation:       7 000 FCFA[LF]\n[LF]\n"
                  "[ESC E 1]EXTRAS[LF]\n[ESC E 0]" +
                  RULE + "Blanchisserie: 3 000 FCFA[LF]\n" + RULE +
                  "Extras:             3 000 FCFA[LF]\n[LF]\n"
                  "Remise:           -5 000 FCFA[LF]\n"
                  "[ESC E 1]RÉCAPITULATIF[LF]\n[ESC E 0]" +
                  RULE +
                  "Hébergement:       50 000 FCFA[LF]\n"
                  "Consommation:       7 000 FCFA[LF]\n"
                  "Extras:             3 000 FCFA[LF]\n"
                  "Remise:            -5 000 FCFA[LF]\n" +
                  RULE + "[ESC E 1]TOTAL:            55 000 FCFA[LF]\n[ESC E 0]");
}

TEST(MixedBody, RecapitulationLinesFollowTheGroupTotals) {
    const std::string recap_head = "[ESC E 1]RÉCAPITULATIF[LF]\n[ESC E 0]" + RULE;
    // Without items: heading, two rules and a total of 0.
    EXPECT_EQ(body(format_mixed_content, R"({})"),
              recap_head + RULE + "[ESC E 1]TOTAL:                 0 FCFA[LF]\n[ESC E 0]");
    // A free stay prints its block but no recapitulation line; a positive discount raises the total.
    const std::string free_stay = body(format_mixed_content, R"({"items": [
        {"name": "Nuit offerte", "type": "accommodation", "price": 0},
        {"name": "Frais", "type": "discount", "price": 1000}]})");
    EXPECT_NE(free_stay.find("Hébergement:            0 FCFA[LF]\n[LF]\n"), std::string::npos) << free_stay;
    EXPECT_TRUE(
        free_stay.ends_with("Remise:     "
                            "       1 000 FCFA[LF]\n" +
                            recap_head + "Remise:             1 000 FCFA[LF]\n" + RULE +
                            "[ESC E 1]TOTAL:             1 000 FCFA[LF]\n[ESC E 0]"))
        << free_stay;
    // Only drinks: the consumption block with its header, and its recapitulation line.
    const std::string drinks =
        body(format_mixed_content, R"({"items": [{"name": "Bière", "type": "drink", "price": 1000}]})");
    EXPECT_TRUE(drinks.starts_with("[ESC E 1]CONSOMMATIONS[LF]\n[ESC E 0]" + RULE + "[ESC E 1]Art.  Qté Px    Total"));
    EXPECT_NE(drinks.find(recap_head + "Consommation:       1 000 FCFA[LF]\n"), std::string::npos) << drinks;
    // A consumption line follows the standard rules: a fractional quantity fails there, not in the stay.
    EXPECT_THROW(body(format_mixed_content, R"({"items": [{"type": "food", "quantity": 1.5}]})"), ReceiptError);
    const std::string half_night =
        body(format_mixed_content,
             R"({"items": [{"name": "Chambre", "type": "accommodation", "quantity": 1.5, "price": 20000}]})");
    EXPECT_NE(half_night.find("Chambre[LF]\n  1.5 nuit(s) x 20 000 FCFA/nuit[LF]\n" + RULE +
                              "Hébergement:       30 000 FCFA[LF]\n"),
              std::string::npos)
        << half_night;
}

}  // namespace
}  // namespace vellora
