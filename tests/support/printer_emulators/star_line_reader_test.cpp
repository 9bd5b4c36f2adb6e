// The Star Line Mode reader on byte strings written by hand from Star's Line
// Mode command table, and on Epson bytes, read as Star reads them.
#include "support/printer_emulators/star_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vellora::testing {
namespace {

using namespace std::literals;

TEST(StarLineReader, ReadsTextThroughStarsTableNumbers) {
    struct Case {
        std::string_view job;
        std::string text;
    };
    const Case cases[] = {
        {"\x1b@\x1b\x1dt\x04"
         "Cr\x8ame \xd5\n"sv,
         "Crème €"},  // 4: PC858
        {"\x1b\x1dt\x20"
         "Re\xe7u\n"sv,
         "Reçu"},                             // 32: WPC1252
        {"\x1b\x1dt\x0f\x8a\n"sv, "Λ"},       // 15: PC737
        {"\x1b\x1dt\x04\x1b@\xd5\n"sv, "╒"},  // ESC @: PC437 again
    };
    for (const Case& c : cases) {
        const PrintedJob printed = read_star_line(c.job);
        EXPECT_EQ(printed.texts(), std::vector<std::string>{c.text});
        EXPECT_TRUE(printed.faults.empty()) << describe(printed);
    }
    // Epson's 19 is no Star table.
    EXPECT_EQ(read_star_line("\x1b\x1dt\x13"sv).faults, std::vector<std::string>{"@0 ESC GS t 19: no such table"});
}

TEST(StarLineReader, StylesAndAlignment) {
    const PrintedJob printed = read_star_line(
        "\x1b\x1d"
        "a\x01\x1b"
        "EGras\x1b"
        "F fin\n"  // centre, bold on and off without a parameter
        "\x1bi\x01\x01"
        "Grand\x1bi\x06\x00"
        "!\n"  // x2 both ways; 6 is out of range: ignored
        "\x1bi\x00\x00\x0eL\x14"
        "a\x1bW\x02W\n"sv);  // SO / DC4 double width, ESC W 2: x3
    const std::vector<PrintedLine> lines = printed.lines();
    ASSERT_EQ(lines.size(), 3u) << describe(printed);
    EXPECT_EQ(lines[0].align, Align::center);
    EXPECT_EQ(lines[0].runs, (std::vector<TextRun>{{"Gras", true, 1, 1}, {" fin", false, 1, 1}}));
    EXPECT_EQ(lines[1].runs, (std::vector<TextRun>{{"Grand!", false, 2, 2}}));
    EXPECT_EQ(lines[2].runs, (std::vector<TextRun>{{"L", false, 2, 1}, {"a", false, 1, 1}, {"W", false, 3, 1}}));
    EXPECT_EQ(lines[2].columns(), 2 + 1 + 3);
    EXPECT_EQ(printed.faults, std::vector<std::string>{"@26 ESC i out of range: ignored"});
}

TEST(StarLineReader, FeedsAndCuts) {
    // ESC a n feeds n lines; ESC d 0 and 2 cut fully, 1 and 3 partly.
    const PrintedJob printed = read_star_line(
        "A\x1b"
        "a\x03\x1b"
        "d\x00\x1b"
        "d\x01\x1b"
        "d\x02\x1b"
        "d\x03"sv);
    EXPECT_EQ(printed.texts(), (std::vector<std::string>{"A", "", ""}));
    EXPECT_EQ(printed.cuts(),
              (std::vector<Cut>{{CutKind::full}, {CutKind::partial}, {CutKind::full}, {CutKind::partial}}));
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

TEST(StarLineReader, EpsonBytesReadAsStarReadsThem) {
    // ESC a 1 (Epson: centre) feeds a line; the text stays left.
    const PrintedJob centred = read_star_line(
        "\x1b"
        "a\x01"
        "Centre\n"sv);
    EXPECT_EQ(centred.texts(), (std::vector<std::string>{"", "Centre"}));
    EXPECT_EQ(centred.lines()[1].align, Align::left);

    // ESC E 0 (Epson: bold off) turns bold on, and its 00 is a stray byte.
    const PrintedJob bold = read_star_line(
        "\x1b"
        "E\x01"
        "a\x1b"
        "E\x00"
        "b\n"sv);
    EXPECT_EQ(bold.lines().at(0).runs, (std::vector<TextRun>{{"ab", true, 1, 1}}));
    EXPECT_EQ(bold.faults.size(), 2u);

    // GS V A 0 (Epson: cut) prints "VA".
    const PrintedJob cut = read_star_line("\x1dVA\x00\n"sv);
    EXPECT_EQ(cut.texts(), std::vector<std::string>{"VA"});
    EXPECT_TRUE(cut.cuts().empty());
    EXPECT_EQ(cut.faults, (std::vector<std::string>{"@0 control byte 1D", "@3 control byte 00"}));

    // ESC d 3 (Epson: feed three lines) cuts.
    EXPECT_EQ(read_star_line("\x1b"
                             "d\x03"sv)
                  .cuts(),
              std::vector<Cut>{{CutKind::partial}});
}

TEST(StarLineReader, DrawerPulses) {
    // BEL fires drawer 1 with ESC BEL's pulse (20 x 10 ms each by default);
    // SUB fires drawer 2 with its fixed pulse.
    const PrintedJob printed = read_star_line("\x07\x1b\x07\x0a\x32\x07\x1a"sv);
    EXPECT_EQ(printed.all<DrawerPulse>(), (std::vector<DrawerPulse>{{1, 200, 200}, {1, 100, 500}, {2, 200, -1}}));
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

TEST(StarLineReader, PicturesAndCodes) {
    std::string job = "\x1bk\x01\x00"s;  // one byte wide, 24 rows
    job += '\x80';
    job += std::string(22, '\0');
    job += '\x01';
    job +=
        "\x1b"
        "b\x06\x02\x02\x50"
        "ABC\x1e"s;  // Code 128, HRI, 80 dots high
    job +=
        "\x1b\x1dyS0\x02\x1b\x1dyS1\x01\x1b\x1dyD1\x00\x05\x00"
        "hello\x1b\x1dyP"s;  // QR
    const PrintedJob printed = read_star_line(job);
    ASSERT_EQ(printed.pictures().size(), 1u) << describe(printed);
    const Picture picture = printed.pictures()[0];
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 24);
    EXPECT_TRUE(picture.dot(0, 0));
    EXPECT_TRUE(picture.dot(7, 23));
    EXPECT_FALSE(picture.dot(0, 23));
    const auto codes = printed.all<PrintedCode>();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].kind, PrintedCode::barcode);
    EXPECT_EQ(codes[0].symbology, 6);
    EXPECT_EQ(codes[0].data, "ABC");
    EXPECT_EQ(codes[1].kind, PrintedCode::qr);
    EXPECT_EQ(codes[1].data, "hello");
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

}  // namespace
}  // namespace vellora::testing
