// Whole receipts per layout and paper width, compared with golden files in
// the readable dump form (tests/receipt/golden). To rewrite the golden files
// after a deliberate change, run with VELLORA_UPDATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/json.h"
#include "receipt/receipt_composer.h"
#include "receipt_test_support.h"
#include "support/golden_receipts.h"
#include "support/source_tree_path.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace vellora {
namespace {

std::filesystem::path golden_dir() { return testing::source_tree_path(VELLORA_GOLDEN_DIR); }

class GoldenReceipt : public ::testing::TestWithParam<testing::GoldenReceipt> {};

TEST_P(GoldenReceipt, MatchesTheGoldenDump) {
    const testing::GoldenReceipt& c = GetParam();
    const Json data = Json::parse(testing::read_file(golden_dir() / (std::string(c.input) + ".json")));
    const std::string actual = testing::dump(format_receipt(data, c.receipt_type, c.width, "ascii", "Caisse 1"));
    const auto golden = golden_dir() / (testing::golden_name(c) + ".txt");
    if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
        testing::write_file(golden, actual);
        GTEST_SKIP() << "golden file rewritten: " << path_to_utf8(golden);
    }
    EXPECT_EQ(actual, testing::read_file(golden)) << "golden file: " << path_to_utf8(golden);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GoldenReceipt, ::testing::ValuesIn(testing::GOLDEN_RECEIPTS),
                         [](const auto& info) { return testing::golden_name(info.param); });

}  // namespace
}  // namespace vellora
