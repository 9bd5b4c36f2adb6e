// The Star raster reader on byte strings written by hand from the steps of
// Star's Graphic Mode manual (ESC * r A ... ESC FF EOT, ESC * r B).
#include "support/printer_emulators/star_raster_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vellora::testing {
namespace {

using namespace std::literals;

constexpr std::string_view ENTER = "\x1b*rR\x1b*rA\x1b*rP0\x00"sv;  // reset, raster mode, continuous paper
constexpr std::string_view END = "\x1b\x0c\x04\x1b*rB"sv;           // end of job, leave raster mode

std::string job(std::string_view rows) { return std::string(ENTER) + std::string(rows) + std::string(END); }

TEST(StarRasterReader, RowsMakeOnePictureAndTheJobEndCuts) {
    const PrintedJob printed =
        read_star_raster(job("\x1b*rE9\x00"        // end of job: feed and full cut
                             "b\x02\x00\xff\x00"   // a row of 16 dots, the first 8 black
                             "b\x02\x00\x00\x01"   // the last dot black
                             "\x1b*rY2\x00"        // two blank rows
                             "b\x01\x00\x80"sv));  // a shorter row
    ASSERT_EQ(printed.items.size(), 2u) << describe(printed);
    const Picture picture = printed.pictures().at(0);
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.height, 5);
    EXPECT_TRUE(picture.dot(7, 0));
    EXPECT_FALSE(picture.dot(8, 0));
    EXPECT_TRUE(picture.dot(15, 1));
    for (int x = 0; x < 16; ++x) EXPECT_FALSE(picture.dot(x, 2) || picture.dot(x, 3));
    EXPECT_TRUE(picture.dot(0, 4));
    EXPECT_FALSE(picture.dot(1, 4));
    EXPECT_EQ(printed.cuts(), std::vector<Cut>{{CutKind::full}});
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

TEST(StarRasterReader, TheEndOfJobModeDecidesTheCut) {
    struct Case {
        std::string_view mode;  // ESC * r E n NUL, n in ASCII digits
        std::vector<Cut> cuts;
    };
    const Case cases[] = {
        {""sv, {{CutKind::full}}},  // 9 by default on cutter models
        {"\x1b*rE9\x00"sv, {{CutKind::full}}},
        {"\x1b*rE8\x00"sv, {{CutKind::full}}},
        {"\x1b*rE13\x00"sv, {{CutKind::partial}}},
        {"\x1b*rE12\x00"sv, {{CutKind::partial}}},
        {"\x1b*rE1\x00"sv, {}},  // form feed only
    };
    for (const Case& c : cases) {
        const PrintedJob printed = read_star_raster(job(std::string(c.mode) + "b\x01\x00\x80"s));
        EXPECT_EQ(printed.cuts(), c.cuts) << c.mode;
        EXPECT_TRUE(printed.faults.empty()) << describe(printed);
    }
}

TEST(StarRasterReader, LeavingRasterModeWithRowsLeftRunsTheEndOfJob) {
    const PrintedJob printed = read_star_raster(std::string(ENTER) + "b\x01\x00\x80\x1b*rB"s);
    EXPECT_EQ(printed.pictures().size(), 1u);
    EXPECT_EQ(printed.cuts(), std::vector<Cut>{{CutKind::full}});
}

TEST(StarRasterReader, TextAndEscPosPrintNothing) {
    const std::string_view jobs[] = {
        "Bonjour\n"sv,
        "\x1b@Bonjour\n"sv,                            // ESC @ is no raster command
        "\x1dv0\x00\x01\x00\x01\x00\x80\x1dVA\x00"sv,  // an ESC/POS picture and cut
    };
    for (const std::string_view bytes : jobs) {
        const PrintedJob printed = read_star_raster(bytes);
        EXPECT_TRUE(printed.items.empty()) << describe(printed);
        EXPECT_FALSE(printed.faults.empty());
    }
    // Text inside raster mode prints nothing either.
    EXPECT_EQ(read_star_raster(job("Total\n"sv)).faults, std::vector<std::string>{"@14 6 bytes not printed"});
}

TEST(StarRasterReader, RowsPastThePrintAreaAreCut) {
    std::string wide = "b\x49\x00"s + std::string(73, '\xff');  // 73 bytes: 584 dots
    const PrintedJob printed = read_star_raster(job(wide));
    EXPECT_EQ(printed.pictures().at(0).width, 576);
    EXPECT_EQ(printed.faults, std::vector<std::string>{"@14 row past the print area: 8 dots dropped"});
}

TEST(StarRasterReader, KRowsAreOredIntoTheNextRowAndMarginsShiftRows) {
    const PrintedJob ored =
        read_star_raster(job("k\x01\x00\xf0"
                             "b\x01\x00\x0f"sv));
    const Picture one_row = ored.pictures().at(0);
    EXPECT_EQ(one_row.height, 1);
    for (int x = 0; x < 8; ++x) EXPECT_TRUE(one_row.dot(x, 0)) << x;

    const Picture shifted = read_star_raster(job("\x1b*rml1\x00"
                                                 "b\x01\x00\x80"sv))
                                .pictures()
                                .at(0);
    EXPECT_EQ(shifted.width, 16);
    EXPECT_FALSE(shifted.dot(0, 0));
    EXPECT_TRUE(shifted.dot(8, 0));
}

TEST(StarRasterReader, DrawerPulses) {
    // ESC * r D n NUL: 1 drawer 1, 2 drawer 2, 3 both; drawer 1's pulse from ESC BEL.
    const PrintedJob printed = read_star_raster(job("\x1b*rD1\x00\x1b\x07\x0a\x32\x1b*rD3\x00"sv));
    EXPECT_EQ(printed.all<DrawerPulse>(), (std::vector<DrawerPulse>{{1, 200, 200}, {1, 100, 500}, {2, 200, -1}}));
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

}  // namespace
}  // namespace vellora::testing
