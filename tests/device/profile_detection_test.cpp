// Which profile a printer's own texts name: model names as printers, CUPS,
// Windows drivers and Star's queues write them, and names that must leave a
// printer on `generic`.
#include "device/profile_detection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/printer_profiles.h"

namespace vellora {
namespace {

struct Case {
    std::vector<std::string_view> texts;  // name, description, driver, Bluetooth name...
    const char* profile;                  // nullptr: nothing detected, `generic` stays
    std::size_t text = 0;
    const char* word = "";
};

std::string shown(const std::vector<std::string_view>& texts) {
    std::string out;
    for (const std::string_view text : texts) out += "\"" + std::string(text) + "\" ";
    return out;
}

TEST(ProfileDetection, ModelNamesToProfiles) {
    const Case cases[] = {
        {{"EPSON TM-T20III Receipt"}, "epson", 0, "TM-T20III"},
        {{"EPSON_TM_T20II"}, "epson", 0, "TM_T20II"},  // a CUPS queue name
        {{"TMT20"}, "epson", 0, "TMT20"},
        {{"TM-m30III"}, "epson", 0, "TM-m30III"},
        {{"TM-T88V"}, "epson-42", 0, "TM-T88V"},
        {{"EPSON TM-T88IV Receipt"}, "epson-42", 0, "TM-T88IV"},
        {{"TM-T88VII"}, "epson-42", 0, "TM-T88VII"},  // not in our facts: 42 columns fit
        {{"EPSON TM-T70II"}, "epson-42", 0, "TM-T70II"},
        {{"TM-T82"}, "epson-42", 0, "TM-T82"},
        {{"TM-m30II"}, "epson-42", 0, "TM-m30II"},
        {{"Star TSP100 Cutter (TSP143)"}, "star-graphic", 0, "TSP100"},
        {{"TSP143IIIU"}, "star-graphic", 0, "TSP143IIIU"},
        {{"TSP100IIU__STR_T_001_"}, "star-graphic", 0, "TSP100IIU"},
        {{"TSP650II"}, "star-line", 0, "TSP650II"},
        {{"TSP743II__STR_T_001_"}, "star-line", 0, "TSP743II"},
        {{"Star TSP847II"}, "star-line", 0, "TSP847II"},
        {{"TSP1000"}, "star-line", 0, "TSP1000"},
        {{"Star SP742"}, "star-line", 0, "SP742"},
        {{"Star mC-Print3"}, "star-escpos", 0, "mC-Print3"},
        {{"BIXOLON SRP-350III"}, "bixolon", 0, "SRP-350III"},
        {{"SRP-S300"}, "bixolon", 0, "SRP-S300"},
        {{"CT-S310II"}, "citizen", 0, "CT-S310II"},
        {{"CITIZEN CT-S651"}, "citizen", 0, "CT-S651"},
        {{"POS-58"}, "clone-58", 0, "POS-58"},
        {{"POS58 Printer(1)"}, "clone-58", 0, "POS58"},
        {{"XP-58IIH"}, "clone-58", 0, "XP-58IIH"},
        {{"ZJ-5870"}, "clone-58", 0, "ZJ-5870"},
        // The first text that names a model decides, whatever the later ones say.
        {{"Cuisine", "Ticket cuisine", "EPSON TM-T20III Receipt"}, "epson", 2, "TM-T20III"},
        {{"Bar TSP143", "", "EPSON TM-T88V"}, "star-graphic", 0, "TSP143"},
        {{"", "", "", "XP-58"}, "clone-58", 3, "XP-58"},
        // Names that identify no model: the printer stays generic.
        {{"Cuisine"}, nullptr},
        {{"Bar"}, nullptr},
        {{"POS-80"}, nullptr},  // a driver name shared by many 80 mm printers
        {{"XP-80C"}, nullptr},
        {{"HP LaserJet 400 M401"}, nullptr},
        {{"Microsoft Print to PDF"}, nullptr},
        {{"TM"}, nullptr},
        {{"TM-T"}, nullptr},
        {{"EPSON TM-U220 Receipt"}, nullptr},                // impact printer: its columns are not known
        {{"EPSON", "Star", "BIXOLON", "Citizen"}, nullptr},  // a maker alone
        {{"BlueTooth Printer", "MTP-II"}, nullptr},
        {{"mypos58"}, nullptr},  // a model name only at the start of a word
        {{""}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        const auto found = detect_profile(c.texts);
        if (!c.profile) {
            EXPECT_FALSE(found) << shown(c.texts) << "gave " << found->profile->name << " from " << found->word;
            continue;
        }
        ASSERT_TRUE(found) << shown(c.texts);
        EXPECT_EQ(found->profile->name, c.profile) << shown(c.texts);
        EXPECT_EQ(found->text, c.text) << shown(c.texts);
        EXPECT_EQ(found->word, c.word) << shown(c.texts);
    }
}

// Each rule names a profile and is not shadowed by an earlier one: its own
// pattern, written out, is detected as its profile.
TEST(ProfileDetection, EveryRuleDecidesItsOwnPattern) {
    for (const DetectionRule& rule : detection_rules()) {
        ASSERT_NE(find_printer_profile(rule.profile), nullptr) << rule.pattern;
        std::string model(rule.pattern);
        for (char& c : model)
            if (c == '#') c = '0';
        const std::string_view texts[] = {model};
        const auto found = detect_profile(texts);
        ASSERT_TRUE(found) << model;
        EXPECT_EQ(found->profile->name, rule.profile) << model;
    }
}

}  // namespace
}  // namespace vellora
