#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/environment.h"
#include "support/skip_report.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace {

using vellora::testing::SkippedTest;

// A skip passes in gtest's eyes; here it is named, shown to ctest as a skip,
// and, when VELLORA_EXPECTED_SKIPS names a list (the CI scripts do), fails the
// program unless that list accepts it.
int judge_skips(int status) {
    const std::vector<SkippedTest> skipped = vellora::testing::skipped_tests();
    for (const SkippedTest& s : skipped) std::printf("[ SKIPPED  ] %s: %s\n", s.name.c_str(), s.reason.c_str());
    if (status != 0 || skipped.empty()) return status;
    if (const char* list = std::getenv("VELLORA_EXPECTED_SKIPS"); list && *list) {
        const std::filesystem::path file = vellora::path_from_utf8(list);
        if (!std::filesystem::is_regular_file(file)) {
            std::printf("the list of expected skips is missing: %s\n", list);
            return 1;
        }
        const auto expected = vellora::testing::parse_expected_skips(vellora::testing::read_file(file));
        const auto unexpected = vellora::testing::unexpected_skips(skipped, expected);
        for (const SkippedTest& s : unexpected)
            std::printf("UNEXPECTED SKIP (not in %s): %s: %s\n", list, s.name.c_str(), s.reason.c_str());
        if (!unexpected.empty()) return 1;
    }
    return vellora::testing::SKIPPED_EXIT_CODE;
}

}  // namespace

// Every test program gets its own data, local and temp folders, fixed before
// the settings module sets itself up on first use.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vellora::testing::TempDir root("vellora-tests");
    for (const char* var : {"PROGRAMDATA", "LOCALAPPDATA", "TEMP"}) {
        auto dir = root.path() / var;
        std::filesystem::create_directories(dir);
        vellora::platform::set_environment_variable(var, vellora::path_to_utf8(dir));
    }
    return judge_skips(RUN_ALL_TESTS());
}
