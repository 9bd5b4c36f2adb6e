// Drawer pulses, QR codes and barcodes in the free layout and the fixed layouts.
#include "receipt/receipt_codes.h"

#include "base/json.h"
#include "escpos/barcode_symbol.h"
#include "escpos/qr_symbol.h"

#include <gtest/gtest.h>

#include "../escpos/byte_hex.h"
#include "receipt/receipt_composer.h"
#include "receipt/sections/free_sections.h"
#include "receipt_test_support.h"
#include "support/log_capture.h"

namespace vellora {
namespace {

using testing::hex;
using testing::LogCapture;

// The bytes one section appends.
Bytes section_bytes(const Json& section, std::string_view paper = "58mm", CodeRender qr = CodeRender::native) {
    Bytes commands;
    const SectionContext context{
        commands, paper == "80mm" ? 48 : 32, testing::ascii_text(), "FCFA", 0, paper_geometry(paper_of(paper)), qr};
    render_section(section, context);
    return commands;
}

TEST(DrawerSection, PulseBytesByPinAndTimes) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "drawer"})", "1B 70 00 32 FA"},
        {R"({"type": "drawer", "pin": 5})", "1B 70 01 32 FA"},
        {R"({"type": "drawer", "pin": 2, "on_ms": 50, "off_ms": 500})", "1B 70 00 19 FA"},
        {R"({"type": "drawer", "pin": 5, "on_ms": 500, "off_ms": 51})", "1B 70 01 FA 19"},
    };
    for (const auto& [section, expected] : cases)
        EXPECT_EQ(hex(section_bytes(Json::parse(section))), expected) << section;
}

TEST(DrawerSection, BadValueSkipsTheSectionOnly) {
    LogCapture log;
    const Json sections = Json::parse(R"([{"type": "drawer", "pin": 3}, {"type": "drawer", "on_ms": 20},
                                           {"type": "drawer"}])");
    Bytes commands;
    format_dynamic_content({{"sections", sections}}, {commands, 32, testing::ascii_text(), "FCFA", 0,
                                                      paper_geometry(Paper::mm58), CodeRender::native});
    EXPECT_EQ(hex(commands), "1B 70 00 32 FA");
    EXPECT_TRUE(log.has("ERROR", "Erreur section 'drawer': 'pin' doit valoir 2 ou 5 (reçu: 3)"));
    EXPECT_TRUE(log.has("ERROR", "Erreur section 'drawer': 'on_ms' doit être un nombre entier de 50 à 500 (reçu: 20)"));
}

// The text sections set left alignment before and after their line, and the drawer adds nothing
// but its pulse. Its bytes therefore sit between the closing ESC a 0 of A and the opening one of
// B.
TEST(DrawerSection, StandsWhereItIsAmongTheSections) {
    const Bytes job = format_receipt(Json::parse(R"({"sections": [{"text": "A"}, {"type": "drawer", "pin": 5},
                                                                  {"text": "B"}]})"),
                                     "standard", "58mm", "ascii");
    EXPECT_EQ(testing::job_content(job), "[ESC a 0]A[LF]\n[ESC a 0][ESC p 1 50 250][ESC a 0]B[LF]\n[ESC a 0]");
}

TEST(OpenDrawer, PulseRightAfterTheJobOpeningOfFixedLayouts) {
    // true asks for the default pulse and an object overrides single values: on_ms 200 becomes 100
    // while the off time stays at 250. false and an absent member both print nothing.
    const std::pair<const char*, std::string> cases[] = {
        {R"({"open_drawer": true})", "[ESC p 0 50 250]"},
        {R"({"open_drawer": {"pin": 5, "on_ms": 200}})", "[ESC p 1 100 250]"},
        {R"({"open_drawer": false})", ""},
        {R"({})", ""},
    };
    for (const char* type : {"standard", "hotel", "mixed"}) {
        for (const auto& [data, pulse] : cases) {
            Json receipt = Json::parse(data);
            // The business name puts a known text at the start of the receipt, so the prefix check
            // below proves that the pulse comes before the first header line.
            receipt["header"] = {{"business_name", "Chez Awa"}};
            const std::string content = testing::job_content(format_receipt(receipt, type, "58mm", "ascii"));
            EXPECT_TRUE(content.starts_with(pulse + "[ESC a 1][ESC E 1][ESC ! 16]Chez Awa")) << type << data << content;
            // Searching from pulse.size() steps over the expected pulse at the start, so a hit
            // would be a second one. With an empty pulse the whole content is searched.
            EXPECT_EQ(content.find("[ESC p", pulse.size()), std::string::npos) << content;
        }
    }
    // Unlike a drawer section, a bad open_drawer value is not skipped: it fails the whole receipt.
    EXPECT_THROW(format_receipt(Json::parse(R"({"open_drawer": {"pin": 7}})"), "standard", "58mm", "ascii"),
                 std::runtime_error);
}

// GS ( k as the command reference gives it: pL pH, cn 49, fn, parameters.
TEST(QrSection, NativeCommandsModelSizeLevelStorePrint) {
    const std::string model = "1D 28 6B 04 00 31 41 32 00 ";
    const std::pair<const char*, std::string> cases[] = {
        {R"({"type": "qr", "data": "ABC"})",
         "1B 61 01 " + model +
             "1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 31 1D 28 6B 06 00 31 50 30 41 42 43 "
             "1D 28 6B 03 00 31 51 30 1B 61 00 0A"},
        {R"({"type": "qr", "data": "1", "size": 16, "error_correction": "H", "align": "left"})",
         "1B 61 00 " + model +
             "1D 28 6B 03 00 31 43 10 1D 28 6B 03 00 31 45 33 1D 28 6B 04 00 31 50 30 31 "
             "1D 28 6B 03 00 31 51 30 1B 61 00 0A"},
        {R"({"type": "qr", "data": "é", "size": 1, "error_correction": "L", "align": "right"})",
         "1B 61 02 " + model +
             "1D 28 6B 03 00 31 43 01 1D 28 6B 03 00 31 45 30 1D 28 6B 05 00 31 50 30 C3 A9 "
             "1D 28 6B 03 00 31 51 30 1B 61 00 0A"},
        {R"({"type": "qr", "data": "x", "error_correction": "Q"})",
         "1B 61 01 " + model +
             "1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 32 1D 28 6B 04 00 31 50 30 78 "
             "1D 28 6B 03 00 31 51 30 1B 61 00 0A"},
    };
    for (const auto& [section, expected] : cases)
        EXPECT_EQ(hex(section_bytes(Json::parse(section))), expected) << section;
}

// The image form: a version 1 code (21 modules) and its quiet zone of 4 on
// each side, 6 dots a module, is 174 dots square; the modules sit where the
// generator put them.
TEST(QrSection, ImageFormIsTheMatrixAsARaster) {
    for (const bool by_default : {false, true}) {
        const Json section = by_default ? Json::parse(R"({"type": "qr", "data": "ABC"})")
                                        : Json::parse(R"({"type": "qr", "data": "ABC", "render": "image"})");
        const Bytes bytes = section_bytes(section, "58mm", by_default ? CodeRender::image : CodeRender::native);
        ASSERT_EQ(hex(bytes.substr(0, 11)), "1B 61 01 1D 76 30 00 16 00 AE 00");
        ASSERT_EQ(bytes.size(), 11u + 22u * 174u + 4u);
        EXPECT_EQ(hex(bytes.substr(bytes.size() - 4)), "1B 61 00 0A");
        const auto matrix = qr_matrix("ABC", 'M');
        ASSERT_TRUE(matrix);
        const auto dot = [&](int x, int y) { return (bytes[11 + y * 22 + x / 8] & (0x80 >> (x % 8))) != 0; };
        for (int y = 0; y < 174; y += 3)
            for (int x = 0; x < 174; x += 3) {
                const int mx = x / 6 - 4, my = y / 6 - 4;
                const bool inside = mx >= 0 && my >= 0 && mx < 21 && my < 21;
                ASSERT_EQ(dot(x, y), inside && matrix->at(mx, my)) << x << "," << y;
            }
    }
    // A section's own render wins over the printer's; too big for the paper, the modules shrink.
    EXPECT_EQ(section_bytes(Json::parse(R"({"type": "qr", "data": "ABC", "render": "native"})"), "58mm",
                            CodeRender::image)[3],
              '\x1d');
    const Bytes wide = section_bytes(Json::parse(R"({"type": "qr", "data": "ABC", "size": 16, "render": "image"})"));
    EXPECT_EQ(hex(wide.substr(3, 8)), "1D 76 30 00 30 00 79 01");  // 13 dots a module: 377 of 384
}

// Tries both sides of the limit: a text of exactly the capacity must encode and one byte more must
// not. The lower-case letter matters, since it is outside the QR alphanumeric set and forces byte
// mode, where capacity is counted in bytes.
TEST(QrSection, CapacityOfVersion40ByLevel) {
    for (const char level : {'L', 'M', 'Q', 'H'}) {
        EXPECT_TRUE(qr_matrix(std::string(static_cast<std::size_t>(qr_capacity(level)), 'a'), level)) << level;
        EXPECT_FALSE(qr_matrix(std::string(static_cast<std::size_t>(qr_capacity(level)) + 1, 'a'), level)) << level;
    }
}

TEST(QrMember, PrintsAfterTheTotalsBeforeThePaymentLines) {
    for (const char* type : {"standard", "hotel", "mixed"}) {
        const Json receipt = Json::parse(R"({"qr": {"data": "https://ex.ci/r/1", "align": "left"},
                                             "items": [{"name": "Café", "price": 500, "quantity": 2}],
                                             "footer": {"payment_method": "Espèces"}})");
        const std::string content = testing::job_content(format_receipt(receipt, type, "58mm", "ascii"));
        // rfind takes the last TOTAL, so the code has to follow the whole totals block and not
        // just a heading that contains the word.
        const auto total = content.rfind("TOTAL");
        const auto qr = content.find("[GS ( k QR impression]");
        const auto payment = content.find("Mode: Espèces");
        ASSERT_NE(qr, std::string::npos) << content;
        EXPECT_LT(total, qr) << type;
        EXPECT_LT(qr, payment) << type;
    }
    EXPECT_THROW(format_receipt(Json::parse(R"({"qr": {"data": ""}})"), "standard", "58mm", "ascii"),
                 std::runtime_error);
}

// GS h, GS w, GS H, GS k m n d1...dn (function B) as the command reference
// gives them; EAN/UPC data given short gets its check digit.
TEST(BarcodeSection, NativeCommandsByFormat) {
    const std::string defaults = "1B 61 01 1D 68 50 1D 77 03 1D 48 02 ";
    const std::string end = " 1B 61 00 0A";
    const std::pair<const char*, std::string> cases[] = {
        {R"({"type": "barcode", "format": "code128", "data": "AB{1"})",
         defaults + "1D 6B 49 07 7B 42 41 42 7B 7B 31" + end},
        {R"({"type": "barcode", "format": "ean13", "data": "590123412345"})",
         defaults + "1D 6B 43 0D 35 39 30 31 32 33 34 31 32 33 34 35 37" + end},
        {R"({"type": "barcode", "format": "ean13", "data": "5901234123457", "height": 100, "width": 2, "hri": "none",
             "align": "right"})",
         "1B 61 02 1D 68 64 1D 77 02 1D 48 00 1D 6B 43 0D 35 39 30 31 32 33 34 31 32 33 34 35 37" + end},
        {R"({"type": "barcode", "format": "ean8", "data": "9638507", "hri": "above", "align": "left"})",
         "1B 61 00 1D 68 50 1D 77 03 1D 48 01 1D 6B 44 08 39 36 33 38 35 30 37 34" + end},
        {R"({"type": "barcode", "format": "upca", "data": "03600029145"})",
         defaults + "1D 6B 41 0C 30 33 36 30 30 30 32 39 31 34 35 32" + end},
        {R"({"type": "barcode", "format": "code39", "data": "ABC-1"})", defaults + "1D 6B 45 05 41 42 43 2D 31" + end},
        {R"({"type": "barcode", "format": "itf", "data": "1234", "height": 24, "width": 6})",
         "1B 61 01 1D 68 18 1D 77 06 1D 48 02 1D 6B 46 04 31 32 33 34" + end},
    };
    for (const auto& [section, expected] : cases)
        EXPECT_EQ(hex(section_bytes(Json::parse(section))), expected) << section;
}

// The image form: quiet zones of ten modules, the human-readable text as a
// text line under (or over) the bars.
TEST(BarcodeSection, ImageFormIsARasterAndATextLine) {
    // EAN-13: 95 modules of 3 dots and 2 x 30 quiet: 345 dots, 44 bytes a row.
    const Bytes ean = section_bytes(
        Json::parse(R"({"type": "barcode", "format": "ean13", "data": "590123412345", "render": "image"})"));
    ASSERT_EQ(hex(ean.substr(0, 11)), "1B 61 01 1D 76 30 00 2C 00 50 00");
    ASSERT_EQ(ean.size(), 11u + 44u * 80u + 13u + 1u + 4u);
    // The digits are sent as ordinary text while the centring is still on, so they sit under the
    // bars. Left alignment comes back only after their line feed.
    EXPECT_EQ(hex(ean.substr(11 + 44 * 80)), "35 39 30 31 32 33 34 31 32 33 34 35 37 0A 1B 61 00 0A");
    // The first bar (the guard) begins after the quiet zone.
    EXPECT_EQ(static_cast<unsigned char>(ean[11 + 3]), 0x03u);  // dots 24..31: 30 and 31 dark
    // Code 128 "AB": start, 2 symbols, check, stop = 57 modules of 2 dots + 40 quiet; text above.
    const Bytes code = section_bytes(Json::parse(
        R"({"type": "barcode", "format": "code128", "data": "AB", "width": 2, "hri": "above", "render": "image"})"));
    // With the text above, "AB" and its line feed come between the alignment and the raster, which
    // therefore starts at offset 6 and not at 3.
    EXPECT_EQ(hex(code.substr(0, 6)), "1B 61 01 41 42 0A");
    EXPECT_EQ(hex(code.substr(6, 8)), "1D 76 30 00 14 00 50 00");  // 154 dots
    // Too wide at width 6: the widest modules that fit the paper.
    const char* wide = R"({"type": "barcode", "format": "code128", "data": "0123456789", "width": 6, "hri": "none",
                           "render": "image"})";
    // 145 modules and 20 of quiet zone: 330 dots at width 2, 495 at width 3.
    EXPECT_EQ(hex(section_bytes(Json::parse(wide)).substr(3, 8)), "1D 76 30 00 2A 00 50 00");
    // The wider paper allows one step more: 495 dots fit and take 62 bytes (3E), while width 4
    // would need 660.
    EXPECT_EQ(hex(section_bytes(Json::parse(wide), "80mm").substr(3, 8)), "1D 76 30 00 3E 00 50 00");
}

// From the right, digits are weighted 3, 1, 3, 1 and so on, and the check digit fills the sum up
// to a multiple of ten. 9638507 sums to 86, so it gets 4. A sum that already is a multiple of ten
// must give '0', which the row of zeros checks.
TEST(BarcodeSection, CheckDigits) {
    const std::pair<const char*, char> cases[] = {
        {"590123412345", '7'}, {"400638133393", '1'}, {"9638507", '4'}, {"03600029145", '2'}, {"000000000000", '0'}};
    for (const auto& [digits, check] : cases) EXPECT_EQ(ean_check_digit(digits), check) << digits;
}

}  // namespace
}  // namespace vellora
