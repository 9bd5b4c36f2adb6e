// Drawer pulses, QR codes and barcodes in the free layout and the fixed layouts.
#include "receipt/code_sections.h"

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

}  // namespace
}  // namespace vellora
