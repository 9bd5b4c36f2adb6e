#include "escpos/text_encoding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "escpos/byte_hex.h"
#include "escpos/cp858_table.h"
#include "support/log_capture.h"

namespace vellora {
namespace {

using testing::hex;
using testing::LogCapture;

const std::string WARNING_FRAGMENT = "Caractères non encodables dans: '";

TEST(SafeEncodeFrench, EncodesOrFoldsByTheWholeText) {
    const struct {
        std::string_view text;
        std::string expected;  // bytes, in hex
        bool warns;
    } cases[] = {
        {"", "", false},
        {"Crème brûlée", "43 72 8A 6D 65 20 62 72 96 6C 82 65", false},
        {"Hôtel François 1er", "48 93 74 65 6C 20 46 72 61 6E 87 6F 69 73 20 31 65 72", false},
        {"Église à Noël", hex("\x90glise \x85 No\x89l"), false},
        {"½ tarif", "AB 20 74 61 72 69 66", false},
        // Code page 858 outside Latin-1: box drawing stays; dotless i was cp850's 0xD5, now the euro.
        {"─┼─", "C4 C5 C4", false},
        {"ı", "3F", true},
        // Currency signs become letters first, even those the code page has, so accents survive.
        {"15,50€", hex("15,50EUR"), false},
        {"Total £12", hex("Total GBP12"), false},
        {"¥ ₦ ₣ ₹ ₩ ₪", hex("JPY NGN CHF INR KRW ILS"), false},
        {"Café 3₹", hex("Caf\x82 3INR"), false},
        {"Prix: 10¤", hex("Prix: 10"), false},
        {"12\u00a0EUR 12\u202fEUR", hex("12 EUR 12 EUR"), false},
        // One character outside code page 858 folds the whole line, accents included.
        {"Crème brûlée → ok", hex("Creme brulee -> ok"), false},
        {"cœur", hex("coeur"), false},
        {"Œuf « bio » … 2€ → ok", hex("OEuf \" bio \" ... 2EUR -> ok"), false},
        {"Łódź → Brno", hex("?odz -> Brno"), true},
        // One question mark per code point left outside ASCII.
        {"naïve ☺", "6E 61 69 76 65 20 3F", true},
        {"ok 😀", hex("ok ?"), true},
        {"ﬁn →", hex("?n ->"), true},
        {"한", hex("???"), true},  // three jamo after the syllable's decomposition
        {"가", hex("??"), true},
        // Malformed UTF-8: each bad byte is one U+FFFD, hence one question mark.
        {"caf\xC3", hex("caf?"), true},
        {"\xE2\x82"
         "A",
         hex("??A"), true},
        {"\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\xFF", hex("??|???|????|?"), true},
        {"a\tb\r\n", "61 09 62 0D 0A", false},
    };
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(hex(safe_encode_french(c.text)), c.expected) << "'" << c.text << "'";
        EXPECT_EQ(log.count_containing(WARNING_FRAGMENT), c.warns ? 1 : 0) << "'" << c.text << "'";
    }
}

TEST(SafeEncodeFrench, EncodingAndPrinterNamesNeverChangeTheBytes) {
    for (std::string_view text : {"Crème brûlée 8,50€", "cœur → âme", "naïve ☺"}) {
        const Bytes reference = safe_encode_french(text);
        for (std::string_view encoding : {"ascii", "cp1252", "cp850", "cp437", "latin1", "utf-8", "inconnu"}) {
            EXPECT_EQ(hex(safe_encode_french(text, encoding, "POS-58")), hex(reference)) << text << " / " << encoding;
        }
    }
}

TEST(SafeEncodeFrench, WarningQuotesTheFirstThirtyCharactersAfterCurrencyReplacement) {
    {
        LogCapture log;
        safe_encode_french("naïve ☺");
        EXPECT_TRUE(log.has("WARNING", "Caractères non encodables dans: 'naïve ☺...', remplacement forcé"))
            << ::testing::PrintToString(log.lines());
    }
    {
        // Counted in code points (é is two bytes), after € became EUR and the no-break space a space.
        std::string text = "5€\u00a0";
        std::string accents;
        for (int i = 0; i < 30; ++i) text += "é";
        for (int i = 0; i < 25; ++i) accents += "é";
        text += "☺";
        LogCapture log;
        safe_encode_french(text);
        EXPECT_TRUE(log.has("WARNING", "Caractères non encodables dans: '5EUR " + accents + "...', remplacement forcé"))
            << ::testing::PrintToString(log.lines());
    }
}

TEST(AppendCodePage858, EveryTwoByteCharacterGivesItsCodeOrLeavesTheBufferAlone) {
    // U+0080-U+07FF: the Latin-1 table and the general path must agree with
    // the code page, after the space and currency replacements.
    for (char32_t cp = 0x80; cp < 0x800; ++cp) {
        std::string text = "a";
        text += static_cast<char>(0xC0 | (cp >> 6));
        text += static_cast<char>(0x80 | (cp & 0x3F));
        text += "b";
        Bytes out = "X";
        const bool fits = append_code_page_858(out, text);
        std::string expected;
        switch (cp) {
            case 0xA0: expected = " "; break;
            case 0xA3: expected = "GBP"; break;
            case 0xA4: expected = ""; break;
            case 0xA5: expected = "JPY"; break;
            default:
                if (auto byte = cp858_byte(cp)) expected = std::string(1, static_cast<char>(*byte));
        }
        if (expected.empty() && cp != 0xA4) {
            EXPECT_FALSE(fits) << std::hex << static_cast<std::uint32_t>(cp);
            EXPECT_EQ(out, "X") << std::hex << static_cast<std::uint32_t>(cp);
        } else {
            EXPECT_TRUE(fits) << std::hex << static_cast<std::uint32_t>(cp);
            EXPECT_EQ(hex(out), hex("Xa" + expected + "b")) << std::hex << static_cast<std::uint32_t>(cp);
        }
    }
}

TEST(AppendCodePage858, LongTextsAndLateFailures) {
    // Longer than the staging buffer, with accents and replacements throughout.
    std::string text, expected = "X";
    for (int i = 0; i < 200; ++i) {
        text += "é€ab";
        expected +=
            "\x82"
            "EURab";
    }
    Bytes out = "X";
    EXPECT_TRUE(append_code_page_858(out, text));
    EXPECT_EQ(out, expected);
    // A character outside the code page after several chunks takes everything back.
    out = "X";
    EXPECT_FALSE(append_code_page_858(out, text + "\u2192"));
    EXPECT_EQ(out, "X");
}

TEST(ConvertFrenchToAsciiSmart, FoldsWithTheTableThenDropsNonspacingMarks) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"", ""},
        {"Naïveté et cœur généreux", "Naivete et coeur genereux"},
        {"Ærø, Straße, łódka", "AErø, Straße, łodka"},  // no canonical decomposition: unchanged
        {"Ąę Čř Ŝ", "Ae Cr S"},
        {"ệ", "e"},                  // decomposes in two levels
        {"e\u0301te\u0300", "ete"},  // already decomposed
        {"≤ 5 ™ ° ½ ± … ‡", "<= 5 TM deg 1/2 +/- ... ++"},
        {"„x‚ «y»", "\"x' \"y\""},
        {"ﬁ \u00a0", "ﬁ \u00a0"},  // compatibility decompositions do not apply
        {"한", "\u1112\u1161\u11AB"},
        {"a\xFF"
         "b",
         "a\uFFFDb"},
        // Spacing marks are kept and end up in canonical order, as in NFD.
        {"\U0001D160", "\U0001D158\U0001D165\U0001D16E"},
        {"x\U0001D16D\U0001D165", "x\U0001D165\U0001D16D"},
        {"x\U0001D16D\u0301\U0001D165", "x\U0001D165\U0001D16D"},
        {"x\U0001D16D\u034F\U0001D165", "x\U0001D16D\U0001D165"},  // the joiner (Mn, class 0) blocks reordering
    };
    for (const auto& c : cases) EXPECT_EQ(convert_french_to_ascii_smart(c.text), c.expected) << "'" << c.text << "'";
}

TEST(TestFrenchConversion, PrintsEachPhraseAndItsFold) {
    std::ostringstream out;
    EXPECT_TRUE(test_french_conversion(out));
    EXPECT_EQ(out.str(),
              "🧪 TEST CONVERSION FRANÇAIS → ASCII (UNIVERSEL)\n"
              "=======================================================\n"
              "'Café de la Paix'\n→ 'Cafe de la Paix'\n\n"
              "'Hôtel François 1er'\n→ 'Hotel Francois 1er'\n\n"
              "'Réservation confirmée'\n→ 'Reservation confirmee'\n\n"
              "'Crème brûlée à 8,50€'\n→ 'Creme brulee a 8,50EUR'\n\n"
              "'À bientôt chez nous !'\n→ 'A bientot chez nous !'\n\n"
              "'Naïveté et cœur généreux'\n→ 'Naivete et coeur genereux'\n\n"
              "'Menu spécial: entrée, plat, dessert'\n→ 'Menu special: entree, plat, dessert'\n\n");
}

TEST(Cp858Table, EveryByteRoundTripsAndTheEuroReplacesDotlessI) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        const char32_t cp = cp858_code_point(byte);
        if (b < 0x80) {
            EXPECT_EQ(cp, char32_t(b));
        }
        EXPECT_EQ(cp858_byte(cp), byte) << "byte " << b;
    }
    EXPECT_EQ(cp858_code_point(0xD5), U'€');
    EXPECT_EQ(cp858_byte(U'ı'), std::nullopt);
    EXPECT_EQ(cp858_byte(0x0080), std::nullopt);  // C1 controls are not in the code page
    EXPECT_EQ(cp858_byte(U'œ'), std::nullopt);
}

}  // namespace
}  // namespace vellora
