// The dump and the preview read a job through the same command reader: on
// the same bytes they see the same commands, and the same text around them.
#include <gtest/gtest.h>

#include <string>

#include "base/paper.h"
#include "escpos/escpos_dump.h"
#include "picture_checks.h"
#include "preview/escpos_render.h"

namespace vellora {
namespace {

using namespace std::string_literals;
using testing::glyph;
using testing::rows_at;

struct SharedReading {
    std::string commands;  // between the lines "A" and "B"
    std::string dump;      // of the commands
    int drawn_rows;        // the paper the commands print
    int skipped;           // the commands the preview does not draw
};

// Their data is printable text where it can be ("B", "p"): a reader that took
// it for text would print it or show it as text.
const SharedReading READINGS[] = {
    {"\x1b*\x21\x02\x00"
     "BBBBBB"s,
     "[ESC * m=33 2x24 points, 6 octets, empreinte 73efaf45]", 0, 1},
    {"\x1d"
     "8L\x04\x00\x00\x00"
     "0pBB"s,
     "[GS 8 L 4 octets, empreinte adc693cd]", 0, 1},
    {"\x1dv0\x00\x01\x00\x02\x00"
     "BB"s,
     "[GS v 0 m=0 8x2 points, 2 octets, empreinte 1edd5a45]", 2, 0},
    {"\x1d(k\x04\x00"
     "1A2\x00"s,
     "[GS ( k QR modèle 2]", 0, 0},
    // Version 1, 21 modules and a quiet zone of 4 on each side, 2 dots each.
    {"\x1d(k\x03\x00"
     "1C\x02"
     "\x1d(k\x04\x00"
     "1P0B"
     "\x1d(k\x03\x00"
     "1Q0"s,
     "[GS ( k QR taille 2][GS ( k QR données \"B\"][GS ( k QR impression]", (21 + 8) * 2, 0},
    {"\x1dh\x14\x1dH\x00\x1dkI\x04{BBB"s, "[GS h 20][GS H 0][GS k CODE128 \"{BBB\"]", 20, 0},
    {"\x1dk\x04"
     "BB\x00"s,
     "[GS k CODE39 \"BB\"]", 0, 1},  // function A: not drawn
};

TEST(DumpAndPreview, SeeTheSameCommandsAndTheTextAroundThem) {
    for (const SharedReading& c : READINGS) {
        SCOPED_TRACE(c.dump);
        const std::string job = "A\n" + c.commands + "B\n";
        EXPECT_EQ(escpos_dump(job), "A[LF]\n" + c.dump + "B[LF]\n");

        const ReceiptPicture p = render_escpos(job, paper_geometry(Paper::mm58).dots);
        EXPECT_EQ(p.skipped_commands, c.skipped);
        const int b_line = 30 + c.drawn_rows;
        EXPECT_EQ(p.image.height, b_line + 30);
        EXPECT_EQ(rows_at(p.image, 0, 0, 24), glyph('A'));
        EXPECT_EQ(rows_at(p.image, 0, b_line, 24), glyph('B'));
        // Nothing else on B's line: no data printed as text.
        bool blank = true;
        for (int y = b_line; y < b_line + 30; ++y)
            for (int x = 12; x < p.image.width; ++x) blank &= !p.image.dot(x, y);
        EXPECT_TRUE(blank);
    }
}

}  // namespace
}  // namespace vellora
