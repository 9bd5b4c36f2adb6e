// Whole receipts per layout and paper width, compared with golden files in
// the readable dump form (tests/receipt/golden). To rewrite the golden files
// after a deliberate change, run with VELLORA_UPDATE_GOLDEN=1 and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>

#include "receipt/receipt_composer.h"
#include "receipt_test_support.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace vellora {
namespace {

std::filesystem::path golden_dir() { return path_from_utf8(VELLORA_GOLDEN_DIR); }

struct GoldenCase {
    const char* input;  // JSON file in the golden folder
    const char* receipt_type;
    const char* width;
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.input << " " << c.receipt_type << " " << c.width; }

class GoldenReceipt : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenReceipt, MatchesTheGoldenDump) {
    const GoldenCase& c = GetParam();
    const Json data = Json::parse(testing::read_file(golden_dir() / (std::string(c.input) + ".json")));
    const std::string actual = testing::dump(format_receipt(data, c.receipt_type, c.width, "ascii", "Caisse 1"));
    const auto golden = golden_dir() / (std::string(c.input) + "_" + c.width + ".txt");
    if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
        testing::write_file(golden, actual);
        GTEST_SKIP() << "golden file rewritten: " << path_to_utf8(golden);
    }
    EXPECT_EQ(actual, testing::read_file(golden)) << "golden file: " << path_to_utf8(golden);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GoldenReceipt,
                         ::testing::Values(GoldenCase{"standard", "food", "58mm"},
                                           GoldenCase{"standard", "food", "80mm"},
                                           GoldenCase{"hotel", "hotel", "58mm"},
                                           GoldenCase{"hotel", "hotel", "80mm"},
                                           GoldenCase{"mixed", "mixed", "58mm"},
                                           GoldenCase{"mixed", "mixed", "80mm"},
                                           GoldenCase{"sections", "standard", "58mm"},
                                           GoldenCase{"sections", "standard", "80mm"}),
                         [](const auto& info) { return std::string(info.param.input) + "_" + info.param.width; });

}  // namespace
}  // namespace vellora
