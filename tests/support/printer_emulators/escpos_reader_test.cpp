// The ESC/POS reader on byte strings written by hand from the vendors'
// tables (Epson's ESC t plan, the clones' and Citizen's numberings), not from
// the encoder.
#include "support/printer_emulators/escpos_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vellora::testing {
namespace {

using namespace std::literals;

struct TableCase {
    const char* what;
    TableNumbering tables;
    std::string_view job;
    std::string text;
};

TEST(EscPosReader, ReadsTextThroughTheSelectedTable) {
    const TableCase cases[] = {
        // "Crème brûlée" in code page 858 bytes.
        {"Epson 19 is PC858", EPSON_NUMBERING,
         "\x1b@\x1bt\x13"
         "Cr\x8ame br\x96l\x82"
         "e\n"sv,
         "Crème brûlée"},
        // The same bytes under 14, as Epson printers print today's jobs.
        {"Epson 14 is Greek", EPSON_NUMBERING,
         "\x1b@\x1bt\x0e"
         "Cr\x8ame br\x96l\x82"
         "e\n"sv,
         "CrΛme brΨlΓe"},
        {"PC858 has the euro at D5", EPSON_NUMBERING, "\x1bt\x13\xd5\n"sv, "€"},
        {"ISO8859-15 has it at A4", EPSON_NUMBERING, "\x1bt\x28\xa4\n"sv, "€"},
        {"Epson 16 is WPC1252", EPSON_NUMBERING,
         "\x1bt\x10"
         "Cr\xe8me \xe0 r\xe9gler\n"sv,
         "Crème à régler"},
        {"PC437 after power-on", EPSON_NUMBERING, "\xd5\x82\n"sv, "╒é"},
        {"ESC @ goes back to PC437", EPSON_NUMBERING, "\x1bt\x13\x1b@\xd5\n"sv, "╒"},
        {"POS-5890 53 is PC858", POS_5890_NUMBERING,
         "\x1bt\x35"
         "Re\x87u\n"sv,
         "Reçu"},
        {"CT-S651 9 is WPC1252", CITIZEN_CT_S651_NUMBERING,
         "\x1bt\x09"
         "Re\xe7u\n"sv,
         "Reçu"},
        {"clones with PC858 at 14", PC858_AT_14_NUMBERING,
         "\x1bt\x0e"
         "Re\x87u \xd5\n"sv,
         "Reçu €"},
    };
    for (const TableCase& c : cases) {
        const PrintedJob printed = read_escpos(c.job, {c.tables});
        EXPECT_EQ(printed.texts(), std::vector<std::string>{c.text}) << c.what;
        EXPECT_TRUE(printed.faults.empty()) << c.what << "\n" << describe(printed);
    }
}

TEST(EscPosReader, ATableThePrinterLacksIsAFaultAndKeepsThePage) {
    // The ZJ-5870 stops at 18: ESC t 19 selects nothing there.
    const PrintedJob printed = read_escpos("\x1bt\x13\x82\n"sv, {ZJ_5870_NUMBERING});
    EXPECT_EQ(printed.texts(), std::vector<std::string>{"é"});  // still PC437
    ASSERT_EQ(printed.faults.size(), 1u);
    EXPECT_EQ(printed.faults[0], "@0 ESC t 19: no such table");
}

TEST(EscPosReader, StylesAndAlignmentOfEachLine) {
    const PrintedJob printed = read_escpos(
        "\x1b"
        "a\x01\x1b"
        "E\x01Le \x1d!\x11"
        "Comptoir\n\x1b!\x00\x1b"
        "a\x02"
        "fin\n"sv);
    const std::vector<PrintedLine> lines = printed.lines();
    ASSERT_EQ(lines.size(), 2u) << describe(printed);
    EXPECT_EQ(lines[0].align, Align::center);
    EXPECT_EQ(lines[0].runs, (std::vector<TextRun>{{"Le ", true, 1, 1}, {"Comptoir", true, 2, 2}}));
    EXPECT_EQ(lines[0].columns(), 3 + 16);
    EXPECT_EQ(lines[1].align, Align::right);
    EXPECT_EQ(lines[1].runs, (std::vector<TextRun>{{"fin", false, 1, 1}}));
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

TEST(EscPosReader, EscBangSetsEmphasisAndSizeTogether) {
    // Emphasis is one mode for ESC E and ESC ! (the last one wins): ESC ! 16
    // after ESC E 1 prints double height without bold.
    const PrintedJob printed = read_escpos(
        "\x1b"
        "E\x01\x1b!\x10Titre\n\x1b!\x38"
        "Gros\n"sv);
    const std::vector<PrintedLine> lines = printed.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].runs, (std::vector<TextRun>{{"Titre", false, 1, 2}}));
    EXPECT_EQ(lines[1].runs, (std::vector<TextRun>{{"Gros", true, 2, 2}}));
}

TEST(EscPosReader, AlignmentWithinALineIsIgnored) {
    const PrintedJob printed = read_escpos(
        "ab\x1b"
        "a\x01"
        "cd\n"sv);
    ASSERT_EQ(printed.lines().size(), 1u);
    EXPECT_EQ(printed.lines()[0].align, Align::left);
    EXPECT_EQ(printed.lines()[0].text(), "abcd");
    EXPECT_EQ(printed.faults, std::vector<std::string>{"@2 ESC a within a line: ignored"});
}

TEST(EscPosReader, FeedsAndCuts) {
    // ESC d 3 prints the line and feeds three lines; each GS V form.
    const PrintedJob printed = read_escpos(
        "A\x1b"
        "d\x03"
        "B\x1dV\x00\x1dV\x01\x1dV\x41\x00\x1dV\x42\x00\x1dV\x30\x1dV\x31"sv);
    EXPECT_EQ(printed.texts(), (std::vector<std::string>{"A", "", "", "B"}));
    EXPECT_EQ(printed.cuts(), (std::vector<Cut>{{CutKind::full},
                                                {CutKind::partial},
                                                {CutKind::full},
                                                {CutKind::partial},
                                                {CutKind::full},
                                                {CutKind::partial}}));
    // "B" is printed before the first cut.
    EXPECT_TRUE(std::holds_alternative<PrintedLine>(printed.items[3]));
    EXPECT_TRUE(std::holds_alternative<Cut>(printed.items[4]));
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

TEST(EscPosReader, CutOffCommandsAreFaults) {
    struct Case {
        std::string_view job;
        std::string fault;
    };
    const Case cases[] = {
        {"\x1dV\x41"sv, "@0 GS V n cut off"},
        {"\x1dv0\x00\x01\x00\x02\x00\x80"sv, "@0 GS v 0 data cut off"},
        {"\x1bt"sv, "@0 ESC t cut off"},
        {"\x1dk\x04"
         "ABC"sv,
         "@0 GS k data cut off"},
        {"\x1d(k\x05\x00"
         "1P0"sv,
         "@0 GS ( data cut off"},
    };
    for (const Case& c : cases) {
        const PrintedJob printed = read_escpos(c.job);
        EXPECT_TRUE(printed.items.empty()) << describe(printed);
        EXPECT_EQ(printed.faults, std::vector<std::string>{c.fault});
    }
}

TEST(EscPosReader, RasterPictures) {
    // GS v 0 m xL xH yL yH: one byte wide, two rows: the top-left and the
    // bottom-right dots.
    const PrintedJob normal = read_escpos(
        "\x1b"
        "a\x01\x1dv0\x00\x01\x00\x02\x00\x80\x01"sv);
    ASSERT_EQ(normal.pictures().size(), 1u) << describe(normal);
    const Picture picture = normal.pictures()[0];
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.align, Align::center);
    EXPECT_TRUE(picture.dot(0, 0));
    EXPECT_FALSE(picture.dot(1, 0));
    EXPECT_TRUE(picture.dot(7, 1));
    EXPECT_FALSE(picture.dot(6, 1));

    // m = 3: double width and height.
    const Picture doubled = read_escpos("\x1dv0\x03\x01\x00\x02\x00\x80\x01"sv).pictures().at(0);
    EXPECT_EQ(doubled.width, 16);
    EXPECT_EQ(doubled.height, 4);
    EXPECT_TRUE(doubled.dot(1, 1));
    EXPECT_FALSE(doubled.dot(2, 1));
    EXPECT_TRUE(doubled.dot(15, 3));
}

TEST(EscPosReader, ChineseModeTakesTwoBytesUntilFsDot) {
    const EscPosPrinter clone{POS_5890_NUMBERING, true};
    // 8A 6D ("èm" in PC858) is one Chinese character while the mode is on.
    const std::string chinese = read_escpos(
                                    "\x1b@\x1bt\x13"
                                    "Cr\x8ame\n"sv,
                                    clone)
                                    .texts()
                                    .at(0);
    EXPECT_NE(chinese, "Crème");
    EXPECT_EQ(chinese.substr(0, 2), "Cr");
    EXPECT_EQ(chinese.back(), 'e');

    EXPECT_EQ(read_escpos("\x1b@\x1c.\x1bt\x13"
                          "Cr\x8ame\n"sv,
                          clone)
                  .texts(),
              std::vector<std::string>{"Crème"});
    // ESC @ brings the mode back: FS . must come after it.
    EXPECT_EQ(read_escpos("\x1c.\x1b@\x1bt\x13"
                          "Cr\x8ame\n"sv,
                          clone)
                  .texts()
                  .at(0),
              chinese);
}

TEST(EscPosReader, CodesAndDrawerPulses) {
    const PrintedJob printed = read_escpos(
        "\x1d(k\x04\x00"
        "1A2\x00"  // model 2
        "\x1d(k\x0c\x00"
        "1P0https://x"  // store the data
        "\x1d(k\x03\x00"
        "1Q0"                          // print
        "\x1dh\x50\x1dw\x02\x1dH\x02"  // height, module, HRI below
        "\x1dk\x49\x05{BABC"           // Code 128, length first
        "\x1dk\x04"
        "CODE39\x00"                              // Code 39, NUL-terminated
        "\x1bp\x00\x32\xfa\x1bp\x01\x19\x19"sv);  // pin 2 100/500 ms, pin 5 50/50 ms
    const auto codes = printed.all<PrintedCode>();
    ASSERT_EQ(codes.size(), 3u) << describe(printed);
    EXPECT_EQ(codes[0].kind, PrintedCode::qr);
    EXPECT_EQ(codes[0].data, "https://x");
    EXPECT_EQ(codes[1].kind, PrintedCode::barcode);
    EXPECT_EQ(codes[1].symbology, 73);
    EXPECT_EQ(codes[1].data, "{BABC");
    EXPECT_EQ(codes[2].symbology, 4);
    EXPECT_EQ(codes[2].data, "CODE39");
    EXPECT_EQ(printed.all<DrawerPulse>(), (std::vector<DrawerPulse>{{1, 100, 500}, {2, 50, 50}}));
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
}

TEST(EscPosReader, StarCommandsAreFaults) {
    const std::string_view star_jobs[] = {
        "\x1b\x1dt\x04"sv,  // Star's code page command
        "\x1b*rA"sv,        // Star raster mode
        "\x1b"
        "d\x02\x07"sv,  // BEL: Star's drawer
        "\x1b"
        "F"sv,  // Star's bold off
    };
    for (const std::string_view job : star_jobs) EXPECT_FALSE(read_escpos(job).faults.empty()) << job;
}

}  // namespace
}  // namespace vellora::testing
