// Drawer pulses, QR codes and barcodes in the free layout and the fixed layouts.
#include "receipt/code_sections.h"

#include "printer/qr_symbol.h"

#include <gtest/gtest.h>

#include "../printer/byte_hex.h"
#include "receipt/receipt_composer.h"
#include "receipt/sections.h"
#include "receipt_test_support.h"
#include "support/log_capture.h"

namespace vellora {
namespace {

using testing::hex;
using testing::LogCapture;

// The bytes one section appends.
Bytes section_bytes(const Json& section, std::string_view paper = "58mm", CodeRender qr = CodeRender::native) {
    Bytes commands;
    const SectionContext context{commands, paper == "80mm" ? 48 : 32, testing::ascii_text(), "FCFA", 0, paper, qr};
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
    for (const auto& [section, expected] : cases) EXPECT_EQ(hex(section_bytes(Json::parse(section))), expected) << section;
}

TEST(DrawerSection, BadValueSkipsTheSectionOnly) {
    LogCapture log;
    const Json sections = Json::parse(R"([{"type": "drawer", "pin": 3}, {"type": "drawer", "on_ms": 20},
                                           {"type": "drawer"}])");
    Bytes commands;
    format_dynamic_content({{"sections", sections}},
                           {commands, 32, testing::ascii_text(), "FCFA", 0, "58mm", CodeRender::native});
    EXPECT_EQ(hex(commands), "1B 70 00 32 FA");
    EXPECT_TRUE(log.has("ERROR", "Erreur section 'drawer': 'pin' doit valoir 2 ou 5 (reçu: 3)"));
    EXPECT_TRUE(log.has("ERROR", "Erreur section 'drawer': 'on_ms' doit être un nombre entier de 50 à 500 (reçu: 20)"));
}

TEST(DrawerSection, StandsWhereItIsAmongTheSections) {
    const Bytes job = format_receipt(Json::parse(R"({"sections": [{"text": "A"}, {"type": "drawer", "pin": 5},
                                                                  {"text": "B"}]})"),
                                     "standard", "58mm", "ascii");
    EXPECT_EQ(testing::job_content(job), "[ESC a 0]A[LF]\n[ESC a 0][ESC p 1 50 250][ESC a 0]B[LF]\n[ESC a 0]");
}

TEST(OpenDrawer, PulseRightAfterTheJobOpeningOfFixedLayouts) {
    const std::pair<const char*, std::string> cases[] = {
        {R"({"open_drawer": true})", "[ESC p 0 50 250]"},
        {R"({"open_drawer": {"pin": 5, "on_ms": 200}})", "[ESC p 1 100 250]"},
        {R"({"open_drawer": false})", ""},
        {R"({})", ""},
    };
    for (const char* type : {"standard", "hotel", "mixed"}) {
        for (const auto& [data, pulse] : cases) {
            Json receipt = Json::parse(data);
            receipt["header"] = {{"business_name", "Chez Awa"}};
            const std::string content = testing::job_content(format_receipt(receipt, type, "58mm", "ascii"));
            EXPECT_TRUE(content.starts_with(pulse + "[ESC a 1][ESC E 1][ESC ! 16]Chez Awa")) << type << data << content;
            EXPECT_EQ(content.find("[ESC p", pulse.size()), std::string::npos) << content;
        }
    }
    EXPECT_THROW(format_receipt(Json::parse(R"({"open_drawer": {"pin": 7}})"), "standard", "58mm", "ascii"),
                 std::runtime_error);
}

// GS ( k as the command reference gives it: pL pH, cn 49, fn, parameters.
TEST(QrSection, NativeCommandsModelSizeLevelStorePrint) {
    const std::string model = "1D 28 6B 04 00 31 41 32 00 ";
    const std::pair<const char*, std::string> cases[] = {
        {R"({"type": "qr", "data": "ABC"})",
         "1B 61 01 " + model + "1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 31 1D 28 6B 06 00 31 50 30 41 42 43 "
         "1D 28 6B 03 00 31 51 30 1B 61 00 0A"},
        {R"({"type": "qr", "data": "1", "size": 16, "error_correction": "H", "align": "left"})",
         "1B 61 00 " + model + "1D 28 6B 03 00 31 43 10 1D 28 6B 03 00 31 45 33 1D 28 6B 04 00 31 50 30 31 "
         "1D 28 6B 03 00 31 51 30 1B 61 00 0A"},
        {R"({"type": "qr", "data": "é", "size": 1, "error_correction": "L", "align": "right"})",
         "1B 61 02 " + model + "1D 28 6B 03 00 31 43 01 1D 28 6B 03 00 31 45 30 1D 28 6B 05 00 31 50 30 C3 A9 "
         "1D 28 6B 03 00 31 51 30 1B 61 00 0A"},
        {R"({"type": "qr", "data": "x", "error_correction": "Q"})",
         "1B 61 01 " + model + "1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 32 1D 28 6B 04 00 31 50 30 78 "
         "1D 28 6B 03 00 31 51 30 1B 61 00 0A"},
    };
    for (const auto& [section, expected] : cases) EXPECT_EQ(hex(section_bytes(Json::parse(section))), expected) << section;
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
                            CodeRender::image)[3], '\x1d');
    const Bytes wide = section_bytes(Json::parse(R"({"type": "qr", "data": "ABC", "size": 16, "render": "image"})"));
    EXPECT_EQ(hex(wide.substr(3, 8)), "1D 76 30 00 30 00 79 01");  // 13 dots a module: 377 of 384
}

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

}  // namespace
}  // namespace vellora
