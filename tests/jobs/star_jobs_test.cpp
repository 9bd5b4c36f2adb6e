// Receipts sent to Star printers through the network and Bluetooth routes'
// "profile", read back by the Star emulators: a Star Line printer prints the
// lines the generic job prints, a TSP100 the preview's picture, then cuts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "device/printer_profiles.h"
#include "jobs/device_print_job.h"
#include "preview/escpos_render.h"
#include "support/golden_receipts.h"
#include "support/printer_emulators/escpos_reader.h"
#include "support/printer_emulators/star_line_reader.h"
#include "support/printer_emulators/star_raster_reader.h"
#include "support/source_tree_path.h"
#include "support/temp_dir.h"

namespace vellora::jobs {
namespace {

using namespace vellora::testing;
using namespace std::literals;

Bytes device_job(const GoldenReceipt& layout, const char* profile) {
    const Json data =
        Json::parse(read_file(source_tree_path(VELLORA_GOLDEN_DIR) / (std::string(layout.input) + ".json")));
    const Json body = {
        {"receipt_type", layout.receipt_type}, {"printer_width", layout.width}, {"profile", profile}, {"data", data}};
    DeviceJob job = compose_device_job(body, "Caisse", Json::object());
    EXPECT_TRUE(job.bytes) << job.refusal;
    return job.bytes.value_or(Bytes{});
}

std::vector<std::string> texts(const PrintedJob& printed) {
    std::vector<std::string> lines;
    for (const PrintedLine& line : printed.lines()) lines.push_back(line.text());
    return lines;
}

bool ends_with_cut(const PrintedJob& printed) {
    for (auto item = printed.items.rbegin(); item != printed.items.rend(); ++item) {
        const auto* line = std::get_if<PrintedLine>(&*item);
        if (!line || !line->runs.empty()) return std::holds_alternative<Cut>(*item);
    }
    return false;
}

TEST(StarJobs, StarLinePrinterPrintsTheGenericLines) {
    for (const GoldenReceipt& layout : GOLDEN_RECEIPTS) {
        SCOPED_TRACE(std::string(layout.input) + " " + layout.width);
        const Bytes star = device_job(layout, "star-line");
        const PrintedJob printed = read_star_line(star);
        EXPECT_TRUE(printed.faults.empty()) << describe(printed);
        EXPECT_EQ(texts(printed), texts(read_escpos(device_job(layout, "generic"), {PC858_AT_14_NUMBERING})));
        EXPECT_EQ(star.find("\x1d\x56"sv), std::string::npos);  // no GS V
        EXPECT_TRUE(ends_with_cut(printed)) << describe(printed);
    }
}

TEST(StarJobs, Tsp100PrintsThePreviewsPicture) {
    for (const GoldenReceipt& layout : GOLDEN_RECEIPTS) {
        SCOPED_TRACE(std::string(layout.input) + " " + layout.width);
        const int dots = print_width(*find_printer_profile("star-graphic"), paper_of(layout.width)).dots;
        const Bytes raster = device_job(layout, "star-graphic");
        const PrintedJob printed = read_star_raster(raster, {dots});
        EXPECT_TRUE(printed.faults.empty()) << describe(printed);
        ASSERT_TRUE(raster.starts_with("\x1b*r"sv));
        EXPECT_TRUE(ends_with_cut(printed)) << describe(printed);

        // The pages, top to bottom, are the preview's rows, a cut line
        // between them; below the last one the paper is blank.
        const DotImage preview = render_escpos(device_job(layout, "generic"), dots).image;
        const DotImage cut_line = render_escpos("\x1dV\x00"sv, dots).image;
        const auto blank_or_cut_row = [&](int y) {
            for (int x = 0; x < dots; ++x)
                if (preview.dot(x, y) && !cut_line.dot(x, cut_line.height / 2)) return false;
            return true;
        };
        int y = 0;
        for (const Picture& page : printed.pictures()) {
            ASSERT_LE(y + page.height, preview.height);
            for (int r = 0; r < page.height; ++r, ++y)
                for (int x = 0; x < dots; ++x)
                    ASSERT_EQ(x < page.width && page.dot(x, r), preview.dot(x, y)) << "row " << y << ", dot " << x;
            y += cut_line.height;
        }
        ASSERT_FALSE(printed.pictures().empty());
        for (y -= cut_line.height; y < preview.height; ++y) EXPECT_TRUE(blank_or_cut_row(y)) << "row " << y;
    }
}

}  // namespace
}  // namespace vellora::jobs
