#include "receipt/amounts.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/json.h"
#include "escpos/text_encoding.h"
#include "receipt/line_fit.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {
namespace {

TEST(SanitizePrice, ReadsNumbersAndPriceTexts) {
    const std::pair<Json, double> cases[] = {
        {"2 750,25", 2750.25},
        {"2,750.25", 2750.25},
        {"15 000 FCFA", 15000},
        {"8,5", 8.5},
        {"2,750", 2750},
        {"1234,567", 1234.567},
        {"2,750,000", 0},
        {"2.750,25", 2.75025},
        {"-3 000", -3000},
        {"sans prix", 0},
        {"", 0},
        {"  12 CFA ", 12},
        {"\u20ac12,50", 12.5},
        {"1\u202f234,5\u00a0XOF", 1234.5},
        {"12 USD$", 12},
        {"1.", 1},
        {".5", 0.5},
        {"1.2.3", 0},
        {"5-", 0},
        {"-", 0},
        {"FCFA", 0},
        {"12,5000", 12.5},
        {"-1,500", -1500},
        {"eur 7", 7},
        {42, 42},
        {-1.25, -1.25},
        {true, 1},
        {false, 0},
        {nullptr, 0},
        {Json::array({1}), 0},
        {Json::object(), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_DOUBLE_EQ(_sanitize_price(value), expected) << value.dump();
}

TEST(SanitizePrice, HugeDigitRunsGiveInfinityOrZeroNotAFailure) {
    // 400 nines exceed the largest double, so the result is infinity, neither an exception nor the
    // 0 given for unreadable text.
    EXPECT_EQ(_sanitize_price(Json(std::string(400, '9'))), std::numeric_limits<double>::infinity());
    EXPECT_EQ(_sanitize_price(Json("0." + std::string(400, '0') + "1")), 0.0);
}

TEST(Fmt, GroupsThousandsAndRoundsTiesToEven) {
    struct Case {
        Json value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {15000.5, 2, "15 000,50"},
        {1e6, 0, "1 000 000"},
        {-1500, 0, "-1 500"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {2.675, 2, "2,67"},
        {0, 2, "0,00"},
        {0.125, 2, "0,12"},
        {0.375, 2, "0,38"},
        {999.5, 0, "1 000"},
        {123, 0, "123"},
        {-123456.789, 1, "-123 456,8"},
        {1e21, 0, "1 000 000 000 000 000 000 000"},
        {"5 000 FCFA", 0, "5 000"},
        {"prix inconnu", 2, "0,00"},
        {1500.5, 0, "1 500"},
    };
    for (const Case& c : cases) EXPECT_EQ(_fmt(c.value, c.decimals), c.text) << c.value.dump() << " " << c.decimals;
    EXPECT_EQ(_fmt(std::numeric_limits<double>::infinity(), 0), "inf");
}

TEST(AppendAmount, RightAlignsAndNeverCuts) {
    struct Case {
        double value;
        int decimals;
        std::size_t width;
        const char* text;
    };
    const Case cases[] = {
        {2500, 0, 7, "  2 500"},
        {-0.3, 0, 4, "  -0"},
        {-1500, 0, 7, " -1 500"},
        {7, 2, 7, "   7,00"},
        {1234567, 0, 7, "1 234 567"},
        {0.5, 0, 3, "  0"},
        {999999999999999, 0, 24, "     999 999 999 999 999"},
        {1e15, 0, 3, "1 000 000 000 000 000"},
        {42, 9, 7, "42,000000000"},
        {42, 0, 26, "                        42"},
        {12.345, 2, 9, "    12,35"},
        {-12.5, 0, 5, "  -12"},
    };
    for (const Case& c : cases) {
        std::string out = "|";
        append_amount(out, c.value, c.decimals, c.width);
        EXPECT_EQ(out, std::string("|") + c.text) << c.value << " " << c.decimals << " " << c.width;
    }
}

TEST(Fmt, RefusesNegativeOrAbsurdDecimals) {
    EXPECT_THROW(_fmt(1.0, -1), ReceiptError);
    EXPECT_THROW(_fmt(1.0, MAX_DECIMALS + 1), ReceiptError);
    // The 2 counts the digit 1 and the decimal comma; the limit itself is accepted.
    EXPECT_EQ(_fmt(1.0, MAX_DECIMALS).size(), 2u + MAX_DECIMALS);
}

TEST(NumberText, ShortestRoundTripWithOneDecimalAtLeast) {
    const std::pair<double, const char*> cases[] = {
        {25.0, "25.0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {-2.0, "-2.0"},
        {1.0 / 3, "0.3333333333333333"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e-5, "1.5e-05"},
        {0.0001, "0.0001"},
        {0.0, "0.0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(number_text(value), text);
}

TEST(TextForm, ShowsEachKindOfValue) {
    const std::pair<Json, const char*> cases[] = {
        {"Café", "Café"},
        {42, "42"},
        {18446744073709551615u, "18446744073709551615"},
        {2.0, "2.0"},
        {nullptr, ""},
        {true, "true"},
        {Json::array({1, "a"}), "[1,\"a\"]"},
        // Nesting deep enough to exhaust the stack of a recursive writer.
        {Json::parse(std::string(200000, '[') + std::string(200000, ']')), "[...]"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(text_form(value), text);
}

TEST(WholeNumber, TruncatesNumbersAndReadsWholeNumberTexts) {
    const std::pair<Json, std::int64_t> good[] = {{3, 3},    {2.9, 2},   {-2.9, -2},   {" 12 ", 12},
                                                  {"+4", 4}, {"-4", -4}, {"\t7\n", 7}, {"007", 7}};
    for (const auto& [value, n] : good) {
        EXPECT_EQ(whole_number(value, "lines"), n) << value.dump();
        EXPECT_EQ(read_whole_number(value), n) << value.dump();
    }
    const Json bad[] = {
        nullptr, "1.5", "abc", "", " ", true, Json::array(), "+-3", "3 4", 1e300, "99999999999999999999"};
    for (const Json& value : bad) {
        EXPECT_FALSE(read_whole_number(value)) << value.dump();
        try {
            whole_number(value, "lines");
            ADD_FAILURE() << "accepted " << value.dump();
        } catch (const ReceiptError& e) {
            EXPECT_NE(std::string(e.what()).find("Le champ 'lines' doit être un nombre entier"), std::string::npos);
        }
    }
}

TEST(TextLayout, SplitsAtEveryLineBreakAndTrimsUnicodeBlanks) {
    const std::pair<const char*, std::vector<std::string_view>> cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\vb\fc\x1c"
         "d\x1d"
         "e\x1e"
         "f",
         {"a", "b", "c", "d", "e", "f"}},
        {"a\u0085b\u2028c\u2029d", {"a", "b", "c", "d"}},
        {"a\tb\x1f"
         "c",
         {"a\tb\x1f"
          "c"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(split_lines(text), lines) << text;
    EXPECT_EQ(trim_white_space("\u00a0\u3000 x y\t\u202f"), "x y");
    EXPECT_EQ(trim_white_space(" \u2003 "), "");
}

// Lines are measured without being encoded (the encoder logs what it must
// patch); the measure must be what the encoder writes, fold or not.
TEST(LineFit, PrintedWidthIsWhatTheEncoderWrites) {
    // Width can differ from the character count: "cœur de bœuf" has 12 characters but takes 14
    // columns once each œ becomes "oe". The text ending in a lone 0xC3 covers malformed UTF-8.
    for (const char* text : {"Eau", "Crème brûlée", "15,50€ → 15,50 EUR", "cœur de bœuf", "naïve ☺ 日本",
                             "Th\u00e9\u00a0vert \u202f£", "e\u0301te\u0301", "caf\xC3", "ß æ Œ ½ ™ …"})
        EXPECT_EQ(printed_width(text), safe_encode_french(text).size()) << text;
}

// Whole texts break at blanks, never between the groups of a number; a word
// longer than a line is split; later lines carry the indent within the width.
TEST(LineFit, WrapAtWords) {
    // At width 13, "Montant: 12" would fit but would part 12 from 500, so the number moves down
    // whole. At width 10, "  terrasse" fills the line exactly, indent included.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Montant: 12 500 FCFA rendus sur un billet", {"Montant:", "12 500 FCFA", "rendus sur un", "billet"}},
        {"abcdefghijklmnopqrstu vw", {"abcdefghijklmno", "  pqrstu vw"}},
        {"Café → terrasse", {"Café →", "  terrasse"}},
    };
    EXPECT_EQ(wrap_at_words(cases[0].first, 13), cases[0].second);
    EXPECT_EQ(wrap_at_words(cases[1].first, 15, "  "), cases[1].second);
    EXPECT_EQ(wrap_at_words(cases[2].first, 10, "  "), cases[2].second);
}

}  // namespace
}  // namespace vellora
