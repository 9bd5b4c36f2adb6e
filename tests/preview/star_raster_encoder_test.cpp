// The Star raster encoder on composed receipts and on jobs written by hand,
// read back by the Star raster emulator: the printer prints the preview's
// picture, its cut lines replaced by cuts.
#include "preview/star_raster_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/printer_profiles.h"
#include "escpos/byte_hex.h"
#include "preview/escpos_render.h"
#include "support/printer_emulators/code_tables.h"
#include "support/printer_emulators/escpos_reader.h"
#include "support/printer_emulators/star_raster_reader.h"
#include "support/star_receipts.h"

namespace vellora {
namespace {

using namespace testing;
using namespace std::literals;

const PrinterProfile& star_graphic() { return *find_printer_profile("star-graphic"); }

bool same_row(const DotImage& image, int y, const DotImage& line, int line_y) {
    for (int x = 0; x < image.width; ++x)
        if (image.dot(x, y) != line.dot(x, line_y)) return false;
    return true;
}

// Checks that the pages read back are the preview's picture from top to
// bottom: each page its rows dot for dot, each cut the preview's cut line
// (left out of the pages) unless it is the cut that ends a job without one,
// and nothing but blank paper after the last cut.
void expect_preview_picture(std::string_view escpos_job, Paper paper, const PrintedJob& printed) {
    const int dots = print_width(star_graphic(), paper).dots;
    const DotImage preview = render_escpos(escpos_job, dots).image;
    const DotImage full_cut = render_escpos("\x1dV\x00"sv, dots).image;
    const DotImage partial_cut = render_escpos("\x1dV\x01"sv, dots).image;
    const auto cut_line_at = [&](int top) {
        const auto same = [&](const DotImage& line) {
            for (int r = 0; r < line.height; ++r)
                if (top + r >= preview.height || !same_row(preview, top + r, line, r)) return false;
            return true;
        };
        return same(full_cut) || same(partial_cut);
    };
    int y = 0;
    for (std::size_t i = 0; i < printed.items.size(); ++i) {
        if (const auto* page = std::get_if<Picture>(&printed.items[i])) {
            ASSERT_LE(page->width, dots);
            ASSERT_LE(y + page->height, preview.height) << "page " << i;
            for (int r = 0; r < page->height; ++r, ++y)
                for (int x = 0; x < dots; ++x)
                    ASSERT_EQ(x < page->width && page->dot(x, r), preview.dot(x, y))
                        << "page " << i << ", row " << r << " (preview row " << y << "), dot " << x;
        } else if (std::holds_alternative<Cut>(printed.items[i])) {
            if (cut_line_at(y)) {
                y += full_cut.height;
            } else {
                ASSERT_EQ(i + 1, printed.items.size()) << "no cut line at row " << y;
            }
        }
    }
    for (; y < preview.height; ++y)
        for (int x = 0; x < dots; ++x) ASSERT_FALSE(preview.dot(x, y)) << "row " << y << " not printed";
}

std::vector<DrawerPulse> pulses(const PrintedJob& job) { return job.all<DrawerPulse>(); }

class StarRasterReceipt : public ::testing::TestWithParam<StarReceipt> {};

TEST_P(StarRasterReceipt, PrintsThePreviewsPictureAndCuts) {
    const StarReceipt& receipt = GetParam();
    const Bytes raster = star_raster_job(receipt.job, star_graphic(), receipt.paper);
    const PrintedJob printed = read_star_raster(raster, {print_width(star_graphic(), receipt.paper).dots});
    EXPECT_TRUE(printed.faults.empty()) << describe(printed);
    expect_preview_picture(receipt.job, receipt.paper, printed);

    // As many cuts as the job cuts at places of its paper; the last ends it.
    const PrintedJob escpos = read_escpos(receipt.job, {PC858_AT_14_NUMBERING});
    int cut_places = 0;
    for (std::size_t i = 0; i < escpos.items.size(); ++i)
        cut_places += std::holds_alternative<Cut>(escpos.items[i]) &&
                      (i == 0 || !std::holds_alternative<Cut>(escpos.items[i - 1]));
    EXPECT_EQ(printed.cuts(), std::vector<Cut>(static_cast<std::size_t>(cut_places), Cut{CutKind::full}));
    ASSERT_FALSE(printed.items.empty());
    EXPECT_TRUE(std::holds_alternative<Cut>(printed.items.back())) << describe(printed);
    EXPECT_TRUE(raster.starts_with("\x1b*rR\x1b*rA\x1b*rP0\x00\x1b*rE9\x00"sv)) << hex(raster.substr(0, 20));
    EXPECT_TRUE(raster.ends_with("\x1b\x0c\x04\x1b*rB"sv)) << hex(raster.substr(raster.size() - 8));

    // The drawer opens where the job pulses it: drawer 2's pulse is the
    // printer's own.
    std::vector<DrawerPulse> expected = pulses(escpos);
    for (DrawerPulse& pulse : expected)
        if (pulse.drawer == 2) pulse = {2, 200, -1};
    EXPECT_EQ(pulses(printed), expected);
}

INSTANTIATE_TEST_SUITE_P(Receipts, StarRasterReceipt, ::testing::ValuesIn(star_receipts()),
                         [](const auto& info) { return info.param.name; });

// Jobs by hand: the end-of-job mode follows the job's cut, a job without
// one is cut at its end, a cut within a line (which the printer does not
// make) is no page end, and blank paper after the last cut is not sent.
TEST(StarRasterEncoder, PageEndsFollowTheJobsCuts) {
    const struct {
        const char* what;
        std::string_view job;
        std::vector<Cut> cuts;
        std::string_view end_mode;
    } cases[] = {
        {"no cut", "\x1b@Bonjour\n"sv, {{CutKind::full}}, "\x1b*rE9\x00"sv},
        {"a partial cut", "Bonjour\n\x1dV\x01"sv, {{CutKind::partial}}, "\x1b*rE13\x00"sv},
        {"a full then a partial cut, blank paper after",
         "A\n\x1dV\x00\x42\n\x1dV\x42\x00\n\n"sv,
         {{CutKind::full}, {CutKind::partial}},
         "\x1b*rE9\x00"sv},
        {"a cut within a line", "A\x1dV\x00\n"sv, {{CutKind::full}}, "\x1b*rE9\x00"sv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes raster = star_raster_job(c.job, star_graphic(), Paper::mm58);
        const PrintedJob printed = read_star_raster(raster, {384});
        EXPECT_TRUE(printed.faults.empty()) << describe(printed);
        EXPECT_EQ(printed.cuts(), c.cuts) << describe(printed);
        EXPECT_NE(raster.find(c.end_mode), std::string::npos) << hex(raster);
        expect_preview_picture(c.job, Paper::mm58, printed);
    }
}

// Blank rows are skipped, not sent: a 60-row feed between two lines costs
// one ESC * r Y.
TEST(StarRasterEncoder, BlankRowsAreSkipped) {
    const Bytes raster = star_raster_job(
        "A\n\x1bJ\x3c"
        "B\n"sv,
        star_graphic(), Paper::mm80);
    const PrintedJob printed = read_star_raster(raster);
    expect_preview_picture(
        "A\n\x1bJ\x3c"
        "B\n"sv,
        Paper::mm80, printed);
    std::size_t rows = 0;
    for (std::size_t at = raster.find("\x1b*rY"); at != std::string::npos; at = raster.find("\x1b*rY", at + 1)) ++rows;
    EXPECT_LE(rows, 4u) << hex(raster);
}

}  // namespace
}  // namespace vellora
