#include "escpos/escpos_commands.h"

#include <gtest/gtest.h>

#include <string_view>

#include "escpos/byte_hex.h"

namespace vellora {
namespace {

using testing::hex;

TEST(EscposCommands, NamedSequencesHaveTheirExactBytes) {
    const struct {
        const char* name;
        std::string_view bytes;
        const char* expected;
    } cases[] = {
        {"ESC_INIT", ESC_INIT, "1B 40"},
        {"ESC_INIT_ROBUST", ESC_INIT_ROBUST, "1B 40 1B 64 01 1D 61 00"},
        {"ESC_BOLD_ON", ESC_BOLD_ON, "1B 45 01"},
        {"ESC_BOLD_OFF", ESC_BOLD_OFF, "1B 45 00"},
        {"ESC_DOUBLE_HEIGHT_ON", ESC_DOUBLE_HEIGHT_ON, "1B 21 10"},
        {"ESC_DOUBLE_HEIGHT_OFF", ESC_DOUBLE_HEIGHT_OFF, "1B 21 00"},
        {"ESC_CENTER", ESC_CENTER, "1B 61 01"},
        {"ESC_LEFT", ESC_LEFT, "1B 61 00"},
        {"ESC_RIGHT", ESC_RIGHT, "1B 61 02"},
        {"ESC_CUT", ESC_CUT, "1D 56 41"},
        {"ESC_CUT_FULL", ESC_CUT_FULL, "1D 56 00"},
        {"ESC_CUT_PARTIAL", ESC_CUT_PARTIAL, "1D 56 01"},
        {"ESC_FEED_CUT", ESC_FEED_CUT, "1B 64 03 1D 56 41"},
        {"ESC_FEED", ESC_FEED, "1B 64"},
        {"ESC_SET_CODEPAGE_PC437", ESC_SET_CODEPAGE_PC437, "1B 74 00"},
        {"ESC_SET_CODEPAGE_PC858", ESC_SET_CODEPAGE_PC858, "1B 74 0E"},
        {"ESC_SET_CODEPAGE_PC850", ESC_SET_CODEPAGE_PC850, "1B 74 02"},
        {"ESC_SET_CODEPAGE_LATIN1", ESC_SET_CODEPAGE_LATIN1, "1B 74 03"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(c.bytes), c.expected) << c.name;
}

TEST(EscposCommands, CodepageCommandFollowsTheLowerCasedName) {
    const struct {
        std::string_view encoding;
        const char* expected;
    } cases[] = {
        {"ascii", "1B 74 0E"},
        {"ASCII", "1B 74 0E"},
        {"cp437", "1B 74 00"},
        {"cp1252", "1B 74 0E"},
        {"cp850", "1B 74 02"},
        {"CP850", "1B 74 02"},
        {"cp858", "1B 74 0E"},
        {"latin1", "1B 74 03"},
        {"Latin1", "1B 74 03"},
        {"auto", "1B 74 0E"},
        {"utf-8", "1B 74 0E"},
        {"UTF-8", "1B 74 0E"},
        // Unknown names fall back to table 0.
        {"utf8", "1B 74 00"},
        {"", "1B 74 00"},
        {"cp1251", "1B 74 00"},
        {"ascii ", "1B 74 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(get_codepage_command(c.encoding)), c.expected) << "'" << c.encoding << "'";
}

TEST(EscposCommands, Pos58DetectionMatchesHyphenOrNoSeparator) {
    const struct {
        std::string_view name;
        bool expected;
    } cases[] = {
        {"POS-58 Printer", true}, {"mypos58", true}, {"Thermal Pos58-USB", true}, {"POS 58", false},
        {"XP-58", false},         {"", false},       {"POS-80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_pos58_printer(c.name), c.expected) << "'" << c.name << "'";
}

TEST(EscposCommands, JobFrameBytesDoNotDependOnThePrinterName) {
    const char* init = "1B 40 1B 74 0E 1B 64 01";
    const char* cut = "1B 64 05 1D 56 41 00 1D 56 42 00";
    EXPECT_EQ(hex(get_robust_init_command()), init);
    EXPECT_EQ(hex(get_robust_init_command("POS-58 Caisse")), init);
    EXPECT_EQ(hex(get_robust_cut_command()), cut);
    EXPECT_EQ(hex(get_robust_cut_command("POS-58 Caisse")), cut);
}

}  // namespace
}  // namespace vellora
