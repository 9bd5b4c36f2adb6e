// Whole receipts drawn dot by dot and compared with the golden pictures
// (tests/preview/golden, decoded), from the receipt descriptions of
// tests/receipt/golden. The dots are compared, not the PNG bytes, so a change
// of the PNG encoder alone does not call for new pictures. To rewrite the
// pictures after a deliberate change, run with VELLORA_UPDATE_GOLDEN=1, then
// look at them and review the diff.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>

#include "base/json.h"
#include "base/paper.h"
#include "preview/escpos_render.h"
#include "preview/png_writer.h"
#include "receipt/receipt_composer.h"
#include "support/golden_receipts.h"
#include "support/source_tree_path.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace vellora {
namespace {

using testing::read_file;

class GoldenPicture : public ::testing::TestWithParam<testing::GoldenReceipt> {};

TEST_P(GoldenPicture, MatchesTheGoldenPng) {
    const testing::GoldenReceipt& c = GetParam();
    const Json data = Json::parse(
        read_file(testing::source_tree_path(VELLORA_RECEIPT_GOLDEN_DIR) / (std::string(c.input) + ".json")));
    const ReceiptPicture picture = render_escpos(format_receipt(data, c.receipt_type, c.width, "ascii", "Caisse 1"),
                                                 paper_geometry(paper_of(c.width)).dots);
    // Everything our composer sends is drawn.
    EXPECT_EQ(picture.skipped_commands, 0);
    EXPECT_FALSE(picture.truncated);
    const auto golden = testing::source_tree_path(VELLORA_PREVIEW_GOLDEN_DIR) / (testing::golden_name(c) + ".png");
    if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
        testing::write_file(golden, encode_png(picture.image));
        GTEST_SKIP() << "golden picture rewritten: " << path_to_utf8(golden);
    }
    const std::string png = read_file(golden);
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), static_cast<int>(png.size()), &width,
                              &height, &channels, 1),
        stbi_image_free);
    ASSERT_TRUE(pixels) << path_to_utf8(golden) << ": " << stbi_failure_reason();
    ASSERT_EQ(width, picture.image.width) << path_to_utf8(golden);
    ASSERT_EQ(height, picture.image.height) << path_to_utf8(golden);
    // The first differing row is enough to find the change in the two pictures.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool golden_dot = pixels.get()[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                 static_cast<std::size_t>(x)] < 128;
            if (golden_dot != picture.image.dot(x, y)) {
                ADD_FAILURE() << path_to_utf8(golden) << ": first different dot at x " << x << ", y " << y
                              << " (golden " << golden_dot << ")";
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GoldenPicture, ::testing::ValuesIn(testing::GOLDEN_RECEIPTS),
                         [](const auto& info) { return testing::golden_name(info.param); });

}  // namespace
}  // namespace vellora
