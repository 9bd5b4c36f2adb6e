// Whole receipts drawn and written as PNG, compared byte for byte with the
// golden pictures (tests/preview/golden), from the receipt descriptions of
// tests/receipt/golden. To rewrite the pictures after a deliberate change, run
// with VELLORA_UPDATE_GOLDEN=1, then look at them and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>

#include "preview/escpos_render.h"
#include "preview/png_writer.h"
#include "receipt/receipt_composer.h"
#include "support/golden_receipts.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace vellora {
namespace {

using testing::read_file;

class GoldenPicture : public ::testing::TestWithParam<testing::GoldenReceipt> {};

TEST_P(GoldenPicture, MatchesTheGoldenPng) {
    const testing::GoldenReceipt& c = GetParam();
    const Json data = Json::parse(read_file(path_from_utf8(VELLORA_RECEIPT_GOLDEN_DIR) / (std::string(c.input) + ".json")));
    const ReceiptPicture picture =
        render_escpos(format_receipt(data, c.receipt_type, c.width, "ascii", "Caisse 1"), paper_dots(c.width));
    // Everything our composer sends is drawn.
    EXPECT_EQ(picture.skipped_commands, 0);
    EXPECT_FALSE(picture.truncated);
    const std::string actual = encode_png(picture.image);
    const auto golden = path_from_utf8(VELLORA_PREVIEW_GOLDEN_DIR) / (testing::golden_name(c) + ".png");
    if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
        testing::write_file(golden, actual);
        GTEST_SKIP() << "golden picture rewritten: " << path_to_utf8(golden);
    }
    EXPECT_TRUE(actual == read_file(golden)) << "golden picture differs: " << path_to_utf8(golden);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GoldenPicture, ::testing::ValuesIn(testing::GOLDEN_RECEIPTS),
                         [](const auto& info) { return testing::golden_name(info.param); });

}  // namespace
}  // namespace vellora
