// Small jobs drawn dot by dot: where text, sizes, raster images and cuts land.
#include "preview/escpos_render.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "base/paper.h"
#include "picture_checks.h"
#include "receipt/receipt_composer.h"

namespace vellora {
namespace {

using namespace std::string_literals;
using testing::glyph;
using testing::ink_box;
using testing::rows_at;

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

ReceiptPicture render58(const std::string& job) { return render_escpos(job, paper_geometry(Paper::mm58).dots); }

TEST(EscposRender, PlacesALineByItsJustification) {
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {bytes({0x1B, 'a', 1}), (384 - 24) / 2},
        {bytes({0x1B, 'a', 2}), 384 - 24},
        {bytes({0x1B, 'a', '1'}), (384 - 24) / 2},
        {bytes({0x1B, 'a', 1, 0x1B, 'a', 0}), 0},
        // Justification counts at the start of a line only.
        {"A"s + bytes({0x1B, 'a', 2}), 0},
    };
    for (const auto& [prefix, x] : cases) {
        const std::string job = prefix + (prefix.starts_with("A") ? "B\n" : "AB\n");
        const ReceiptPicture p = render58(job);
        EXPECT_EQ(rows_at(p.image, x, 0, 24), glyph('A')) << x;
        EXPECT_EQ(rows_at(p.image, x + 12, 0, 24), glyph('B')) << x;
        const auto box = ink_box(p.image);
        EXPECT_GE(box.left, x);
        EXPECT_LT(box.right, x + 24);
        EXPECT_EQ(p.image.height, 30);  // one line at the default spacing
        EXPECT_EQ(p.skipped_commands, prefix.starts_with("A") ? 1 : 0);
    }
}

TEST(EscposRender, EmphasisWidensEveryStrokeByOneDot) {
    std::vector<std::uint16_t> bold;
    for (std::uint16_t r : glyph('H')) bold.push_back(static_cast<std::uint16_t>(r | (r >> 1)));
    const std::pair<std::string, bool> cases[] = {
        {bytes({0x1B, 'E', 1}), true},
        {bytes({0x1B, '!', 0x08}), true},
        {bytes({0x1B, 'E', 1, 0x1B, 'E', 0}), false},
        // ESC ! sets emphasis too: the last command received wins.
        {bytes({0x1B, 'E', 1, 0x1B, '!', 0x00}), false},
        {bytes({0x1B, 'E', 1, 0x1B, '@'}), false},
    };
    for (const auto& [prefix, emphasised] : cases) {
        const ReceiptPicture p = render58(prefix + "H\n");
        EXPECT_EQ(rows_at(p.image, 0, 0, 24, 16), emphasised ? bold : glyph('H')) << emphasised;
    }
    // The vertical stems of H go from two dots to three.
    EXPECT_EQ(bold[8] & 0xF000, 0x7000);
}

TEST(EscposRender, DoubleHeightAndWidthScaleEachDotOnTheLineBottom) {
    // Double height: each row twice; the line takes 48 dots.
    ReceiptPicture p = render58(bytes({0x1B, '!', 0x10}) + "H\n" + bytes({0x1B, '!', 0}) + "x\n");
    const auto h = glyph('H');
    for (int r = 0; r < 48; ++r) EXPECT_EQ(rows_at(p.image, 0, r, 1, 16)[0], h[r / 2]) << r;
    EXPECT_EQ(rows_at(p.image, 0, 48, 24), glyph('x'));
    EXPECT_EQ(p.image.height, 48 + 30);

    // A normal character beside a tall one stands on the line's bottom.
    p = render58("a"s + bytes({0x1B, '!', 0x10}) + "H\n");
    EXPECT_EQ(rows_at(p.image, 0, 24, 24), glyph('a'));

    // Double width, and GS ! sizes up to 8 x 8.
    const std::pair<std::string, std::pair<int, int>> sizes[] = {
        {bytes({0x1B, '!', 0x20}), {2, 1}}, {bytes({0x1B, '!', 0x30}), {2, 2}}, {bytes({0x1D, '!', 0x11}), {2, 2}},
        {bytes({0x1D, '!', 0x21}), {3, 2}}, {bytes({0x1D, '!', 0x77}), {8, 8}},
    };
    for (const auto& [prefix, factors] : sizes) {
        const auto [fx, fy] = factors;
        p = render58(prefix + "H\n");
        bool same = true;
        for (int y = 0; y < 24 * fy; ++y)
            for (int x = 0; x < 16 * fx; ++x) same &= p.image.dot(x, y) == ((h[y / fy] & (0x8000u >> (x / fx))) != 0);
        EXPECT_TRUE(same) << fx << "x" << fy;
        EXPECT_EQ(p.image.height, std::max(30, 24 * fy));
    }
}

TEST(EscposRender, ALineWiderThanThePaperGoesOnTheNextLine) {
    ReceiptPicture p = render58(std::string(32, 'A') + "B\n");
    EXPECT_EQ(rows_at(p.image, 31 * 12, 0, 24), glyph('A'));
    EXPECT_EQ(rows_at(p.image, 0, 30, 24), glyph('B'));
    EXPECT_EQ(p.image.height, 60);
    EXPECT_EQ(p.wrapped_lines, 1);
    p = render_escpos(std::string(48, 'A') + "\n", paper_geometry(Paper::mm80).dots);
    EXPECT_EQ(p.image.width, 576);
    EXPECT_EQ(p.image.height, 30);
    EXPECT_EQ(p.wrapped_lines, 0);
    EXPECT_EQ(rows_at(p.image, 47 * 12, 0, 24), glyph('A'));
    // Double width counts double: 17 wide characters take 34 columns.
    p = render58(bytes({0x1B, '!', 0x20}) + std::string(17, 'W') + "\n");
    EXPECT_EQ(p.wrapped_lines, 1);
}

TEST(EscposRender, FeedsMoveThePaperByWholeLines) {
    const std::pair<std::string, int> cases[] = {
        {"\n\n", 60},
        {bytes({0x1B, 'd', 5}), 150},
        {"A"s + bytes({0x1B, 'd', 3}), 90},
        {"A"s + bytes({0x1B, 'd', 0}), 30},  // prints the line, no further feed
        {bytes({0x1B, 'd', 0}), 1},          // nothing at all: a one-row picture
        {"A\r\n", 30},
    };
    for (const auto& [job, height] : cases) EXPECT_EQ(render58(job).image.height, height) << job.size();
}

TEST(EscposRender, DrawsARasterImageAtItsJustifiedOffset) {
    // Two bytes per row, three rows: a pattern with no symmetry.
    const std::string data = bytes({0x80, 0x01, 0xF0, 0x0F, 0x3C, 0xA5});
    struct Case {
        std::string justification;
        int width_bytes;
        int m;
        int x;
    };
    const Case cases[] = {
        {bytes({0x1B, 'a', 0}), 2, 0, 0},
        {bytes({0x1B, 'a', 1}), 2, 0, (384 - 16) / 2},
        {bytes({0x1B, 'a', 2}), 2, 0, 384 - 16},
        {bytes({0x1B, 'a', 1}), 1, 0, (384 - 8) / 2},   // not on a byte boundary
        {bytes({0x1B, 'a', 1}), 2, 3, (384 - 32) / 2},  // m = 3: double width and height
    };
    for (const Case& c : cases) {
        const int rows = 6 / c.width_bytes;
        const int sx = c.m & 1 ? 2 : 1, sy = c.m & 2 ? 2 : 1;
        const std::string job =
            "A\n"s + c.justification + bytes({0x1D, 'v', '0', c.m, c.width_bytes, 0, rows, 0}) + data + "B\n";
        const ReceiptPicture p = render58(job);
        bool same = true;
        for (int y = 0; y < rows * sy; ++y)
            for (int x = 0; x < c.width_bytes * 8 * sx; ++x) {
                const auto byte = static_cast<unsigned char>(data[(y / sy) * c.width_bytes + (x / sx) / 8]);
                same &= p.image.dot(c.x + x, 30 + y) == ((byte & (0x80 >> ((x / sx) % 8))) != 0);
            }
        EXPECT_TRUE(same) << c.x;
        // Nothing spills beside the image, and the next line starts below it.
        EXPECT_FALSE(p.image.dot(c.x - 1, 30));
        EXPECT_FALSE(p.image.dot(c.x + c.width_bytes * 8 * sx, 30 + 2));
        EXPECT_EQ(p.image.height, 30 + rows * sy + 30);
        EXPECT_EQ(p.skipped_commands, 0);
    }
    // An image wider than the paper is cut at its edge; data cut short prints what came.
    ReceiptPicture p = render58(bytes({0x1D, 'v', '0', 0, 50, 0, 1, 0}) + std::string(50, '\xFF'));
    EXPECT_EQ(ink_box(p.image).right, 383);
    p = render58(bytes({0x1D, 'v', '0', 0, 1, 0, 4, 0}) + "\xFF\xFF");
    EXPECT_EQ(ink_box(p.image).bottom, 1);
    EXPECT_EQ(p.image.height, 4);
}

TEST(EscposRender, ACutDrawsADashedLineBetweenThePiecesOfPaper) {
    const std::string cut_full = bytes({0x1D, 'V', 0});
    ReceiptPicture p = render58("A\n"s + cut_full + "B\n");
    // The line after the cut prints too, on the tail that hangs out uncut.
    EXPECT_EQ(p.image.height, 30 + 2 + 30);
    EXPECT_EQ(rows_at(p.image, 0, 32, 24), glyph('B'));
    bool dashed = true;
    for (int x = 0; x < 384; ++x)
        for (int y : {30, 31}) dashed &= p.image.dot(x, y) == (x % 12 < 8);
    EXPECT_TRUE(dashed);

    // A partial cut leaves the middle of the paper uncut.
    p = render58(bytes({0x1D, 'V', 1}));
    EXPECT_TRUE(p.image.dot(0, 0));
    EXPECT_FALSE(p.image.dot(184, 0));
    EXPECT_FALSE(p.image.dot(196, 0));
    EXPECT_TRUE(p.image.dot(384 - 12, 0));

    // GS V 65 n feeds n dots first; every piece of paper is drawn.
    p = render58("A\n"s + bytes({0x1D, 'V', 65, 10}) + "B\n" + bytes({0x1D, 'V', 66, 0}) + "C\n");
    EXPECT_TRUE(p.image.dot(0, 40));
    EXPECT_EQ(rows_at(p.image, 0, 42, 24), glyph('B'));
    EXPECT_TRUE(p.image.dot(0, 42 + 30));
    EXPECT_EQ(rows_at(p.image, 0, 42 + 30 + 2, 24), glyph('C'));
    EXPECT_EQ(p.image.height, 42 + 30 + 2 + 30);

    // A kitchen ticket, a cut, then the customer's ticket: both print, the
    // second one is never cut and hangs out with the feed after it.
    p = render58(format_receipt({{"sections", {{{"text", "K"}}, {{"type", "cut"}}, {{"text", "C"}}}}}, "standard",
                                "58mm", "ascii"));
    const int cut_at = 30 + 30 + 3 * 30 + 5 * 30;  // init feed, K, three LF, ESC d 5
    EXPECT_EQ(rows_at(p.image, 0, 30, 24), glyph('K'));
    EXPECT_TRUE(p.image.dot(0, cut_at));
    EXPECT_EQ(rows_at(p.image, 0, cut_at + 2, 24), glyph('C'));
    EXPECT_EQ(p.image.height, cut_at + 2 + 30 + 30);

    // The job frame of every receipt: init and feed, three LF, ESC d 5 and both cuts.
    p = render58(format_receipt(Json::object(), "standard", "58mm", "ascii"));
    EXPECT_EQ(p.image.height, 30 + 3 * 30 + 5 * 30 + 2);
    EXPECT_EQ(ink_box(p.image).top, 30 + 3 * 30 + 5 * 30);
    EXPECT_EQ(p.skipped_commands, 0);
}

TEST(EscposRender, SkipsCommandsItDoesNotDrawByTheirLength) {
    struct Case {
        std::string job;
        int skipped;
        bool a_at_start;  // the A of the job is the first character of the line
    };
    const Case cases[] = {
        {bytes({0x1B, 'p', 0, 25, 250}) + "A\n", 1, true},
        {bytes({0x1D, 'V', 65}), 1, false},  // cut short by the end of the job
        {"\x07"
         "A\n",
         1, true},
        {"A"s + bytes({0x1D, 'V', 0}) + "\n", 1, true},  // a cut in the middle of a line does nothing
        {"A"s + bytes({0x1D, 'v', '0', 0, 1, 0, 1, 0, 0xFF}) + "\n", 1, true},  // so does an image
        // Parameters given by a length or ended by a NUL are never text: a
        // QR code's (GS ( k; the model and an empty symbol are understood and
        // draw nothing), a barcode's the preview does not draw (Code 93,
        // Code 39 in function A), a bit image's, an FS command's.
        {bytes({0x1D, '(', 'k', 4, 0, '1', 'A', '2', 0}) + "A\n", 0, true},
        {bytes({0x1D, '(', 'k', 3, 0, '1', 'P', '0', 0x1D, '(', 'k', 3, 0, '1', 'Q', '0'}) + "A\n", 0, true},
        {bytes({0x1D, 'k', 4}) + "123ABC" + bytes({0}) + "A\n", 1, true},
        {bytes({0x1D, 'k', 72, 3}) + "ABC" + "A\n", 1, true},
        {bytes({0x1B, '*', 33, 2, 0}) + "BBBBBB" + "A\n", 1, true},
        {bytes({0x1C, 'p', 1, 0}) + "A\n", 1, true},
        {bytes({0x1B, 'c', '5', 0}) + "A\n", 1, true},
        {bytes({0x1D, '(', 'k', 200, 0, '1'}), 1, false},  // the job ends inside it
        // Length unknown: only the two bytes are passed over.
        {bytes({0x1B, 'Z'}) + "A\n", 1, true},
        {"\x1b", 1, false},
    };
    for (const Case& c : cases) {
        const ReceiptPicture p = render58(c.job);
        const std::string shown = ::testing::PrintToString(c.job);
        EXPECT_EQ(p.skipped_commands, c.skipped) << shown;
        EXPECT_EQ(rows_at(p.image, 0, 0, 24) == glyph('A'), c.a_at_start) << shown;
        EXPECT_EQ(p.image.height, c.a_at_start ? 30 : 1) << shown;  // nothing else printed
        if (!c.a_at_start) {
            EXPECT_LT(ink_box(p.image).right, 0) << shown;
        }
    }
}

TEST(EscposRender, UnderlineAndReverseCoverTheCell) {
    const auto h = glyph('H');
    struct Case {
        std::string prefix;
        int underline;  // dots thick, at the cell's bottom
        bool reverse;
    };
    const Case cases[] = {
        {bytes({0x1B, '-', 1}), 1, false},
        {bytes({0x1B, '-', '2'}), 2, false},
        {bytes({0x1B, '-', 2, 0x1B, '-', 0}), 0, false},
        {bytes({0x1B, '!', 0x80}), 1, false},
        {bytes({0x1B, '-', 2, 0x1B, '!', 0x00}), 0, false},  // the last command wins
        {bytes({0x1D, 'B', 1}), 0, true},
        {bytes({0x1D, 'B', 1, 0x1B, '@'}), 0, false},
    };
    for (const Case& c : cases) {
        const ReceiptPicture p = render58(c.prefix + "H\n");
        std::vector<std::uint16_t> expected;
        for (int r = 0; r < 24; ++r) {
            std::uint16_t row = h[static_cast<std::size_t>(r)];
            if (r >= 24 - c.underline) row = 0xFFF0;
            if (c.reverse) row = static_cast<std::uint16_t>(~row & 0xFFF0);
            expected.push_back(row);
        }
        EXPECT_EQ(rows_at(p.image, 0, 0, 24, 16), expected) << ::testing::PrintToString(c.prefix);
        EXPECT_EQ(p.skipped_commands, 0);
    }
}

TEST(EscposRender, LineSpacingFeedsAndTabsMoveThePaperAndTheText) {
    const std::pair<std::string, int> heights[] = {
        {bytes({0x1B, '3', 50}) + "A\nB\n", 100},
        {bytes({0x1B, '3', 10}) + "A\n\n", 24 + 10},  // a line is never shorter than its text
        {bytes({0x1B, '3', 50, 0x1B, '2'}) + "A\n", 30},
        {bytes({0x1B, '3', 40, 0x1B, 'd', 3}), 120},
        {bytes({0x1B, '3', 40, 0x1B, '@'}) + "\n", 30},
        {bytes({0x1B, 'J', 100}), 100},
        {"A"s + bytes({0x1B, 'J', 60}) + "B\n", 60 + 30},  // prints, then feeds exactly 60 dots
    };
    for (const auto& [job, height] : heights) {
        const ReceiptPicture p = render58(job);
        EXPECT_EQ(p.image.height, height) << ::testing::PrintToString(job);
        EXPECT_EQ(p.skipped_commands, 0);
    }
    ReceiptPicture p = render58("A"s + bytes({0x1B, 'J', 60}) + "B\n");
    EXPECT_EQ(rows_at(p.image, 0, 60, 24), glyph('B'));

    // Default stops every 8 characters; ESC D sets others; past the last, HT does nothing.
    const std::pair<std::string, int> tabs[] = {
        {"\tX\n", 96},
        {"AB\tX\n", 96},
        {"\t\tX\n", 192},
        {std::string(8, 'A') + "\tX\n", 192},
        {bytes({0x1B, 'D', 3, 10, 0}) + "\tX\n", 36},
        {bytes({0x1B, 'D', 3, 10, 0}) + "\t\tX\n", 120},
        {bytes({0x1B, 'D', 3, 0}) + "\t\tX\n", 36},
        {bytes({0x1B, 'D', 0}) + "\tX\n", 0},  // no stops at all
    };
    for (const auto& [job, x] : tabs) {
        p = render58(job);
        EXPECT_EQ(rows_at(p.image, x, 0, 24), glyph('X')) << ::testing::PrintToString(job);
        EXPECT_EQ(p.skipped_commands, 0);
    }
}

TEST(EscposRender, FontBHasSmallerCellsAndMoreColumns) {
    for (const std::string& select : {bytes({0x1B, 'M', 1}), bytes({0x1B, 'M', '1'}), bytes({0x1B, '!', 0x01})}) {
        // 42 columns of 9 dots at 58 mm, 64 at 80 mm; one more wraps.
        ReceiptPicture p = render58(select + std::string(42, 'H') + "\n");
        EXPECT_EQ(p.wrapped_lines, 0);
        // The last H stands in the 42nd cell.
        EXPECT_GE(ink_box(p.image).right, 41 * 9) << ::testing::PrintToString(select);
        EXPECT_LT(ink_box(p.image).right, 42 * 9) << ::testing::PrintToString(select);
        EXPECT_EQ(render58(select + std::string(43, 'H') + "\n").wrapped_lines, 1);
        EXPECT_EQ(render_escpos(select + std::string(64, 'H') + "\n", paper_geometry(Paper::mm80).dots).wrapped_lines,
                  0);
        // 17 dots tall: the text stays within its cell, on the line's bottom
        // beside Font A.
        p = render58(select + "H" + bytes({0x1B, 'M', 0}) + "H\n");
        const auto box = ink_box(p.image);
        EXPECT_GE(box.top, 0);
        EXPECT_TRUE(p.image.dot(1, 24 - 17 + 8));   // Font B H's stem
        EXPECT_FALSE(p.image.dot(1, 24 - 17 - 1));  // nothing above its cell
        EXPECT_EQ(rows_at(p.image, 9, 0, 24), glyph('H'));
        EXPECT_EQ(p.skipped_commands, 0);
    }
}

TEST(EscposRender, HighBytesAreCodePage858Only) {
    // 82 is é in code page 858; under another table there is no glyph to show.
    ReceiptPicture p = render58("\x82"s + bytes({0x1B, 't', 0}) + "\n\x82" + bytes({0x1B, 't', 14}) + "\n\x82\n");
    EXPECT_EQ(rows_at(p.image, 0, 0, 24), glyph(0x82));
    EXPECT_NE(rows_at(p.image, 0, 30, 24), glyph(0x82));
    EXPECT_TRUE(p.image.dot(1, 30 + 4));  // the outlined box
    EXPECT_EQ(rows_at(p.image, 0, 60, 24), glyph(0x82));
    EXPECT_EQ(p.skipped_commands, 0);
}

TEST(EscposRender, BoxDrawingCharactersJoinFromCellToCell) {
    // Two lines of three of each (code page 858 bytes) at a line spacing of
    // one cell, so the lines touch too: rules run unbroken across the 36 x 48
    // dots, and shades repeat every other dot, as they do inside a cell.
    enum Join { across = 1, down = 2, shade = 4 };
    const std::pair<unsigned char, int> cases[] = {
        {0xC4, across}, {0xCD, across}, {0xDC, across}, {0xDF, across}, {0xDB, across | down},
        {0xB3, down},   {0xBA, down},   {0xB0, shade},  {0xB1, shade},  {0xB2, shade},
    };
    for (const auto& [byte, join] : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(byte));
        const std::string three(3, static_cast<char>(byte));
        const ReceiptPicture p = render58(bytes({0x1B, '3', 24}) + three + "\n" + three + "\n");
        const auto row_dots = [&](int y) {
            int n = 0;
            for (int x = 0; x < 36; ++x) n += p.image.dot(x, y);
            return n;
        };
        const auto column_dots = [&](int x) {
            int n = 0;
            for (int y = 0; y < 48; ++y) n += p.image.dot(x, y);
            return n;
        };
        int inked = 0;
        for (int y = 0; y < 48; ++y) {
            inked += row_dots(y);
            if (join & across) {
                EXPECT_TRUE(row_dots(y) == 0 || row_dots(y) == 36) << y;
            }
        }
        EXPECT_GT(inked, 0);
        if (join & down) {
            for (int x = 0; x < 36; ++x) EXPECT_TRUE(column_dots(x) == 0 || column_dots(x) == 48) << x;
        }
        if (join & shade) {
            bool even = true;
            for (int y = 0; y + 2 < 48; ++y)
                for (int x = 0; x + 2 < 36; ++x)
                    even &= p.image.dot(x, y) == p.image.dot(x + 2, y) && p.image.dot(x, y) == p.image.dot(x, y + 2);
            EXPECT_TRUE(even);
        }
    }
    // ┼ crosses where │ runs.
    const auto vertical = rows_at(render58("\xB3\n").image, 0, 0, 1)[0];
    EXPECT_NE(vertical, 0);
    EXPECT_EQ(rows_at(render58("\xC5\n").image, 0, 0, 1)[0], vertical);
}

TEST(EscposRender, StopsAtTheLongestPicture) {
    std::string feeds;
    for (int k = 0; k < 100; ++k) feeds += bytes({0x1B, 'd', 255});  // 7650 dots each
    for (const std::string& job : {std::string(MAX_PICTURE_HEIGHT / 30 + 1, '\n'), feeds}) {
        const ReceiptPicture p = render58(job);
        EXPECT_TRUE(p.truncated);
        EXPECT_EQ(p.image.height, MAX_PICTURE_HEIGHT);
    }
    EXPECT_FALSE(render58(std::string(MAX_PICTURE_HEIGHT / 30, '\n')).truncated);
}

}  // namespace
}  // namespace vellora
