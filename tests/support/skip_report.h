#pragma once

#include <string>
#include <vector>

namespace vellora::testing {

// Exit status of a test program whose tests all passed but some skipped:
// ctest (SKIP_RETURN_CODE) then shows the program as skipped, not passed.
inline constexpr int SKIPPED_EXIT_CODE = 77;

// A test that ended skipped, with the reason it gave.
struct SkippedTest {
    std::string name;  // "Suite.Test"
    std::string reason;
};

// The skipped tests of the run that just ended.
std::vector<SkippedTest> skipped_tests();

// An accepted skip: a test's full name and a fragment of the reason it must give.
struct ExpectedSkip {
    std::string name;
    std::string reason;
};

// One entry per line, "Suite.Test reason fragment" ("Suite.*" for every test
// of a suite); blank lines and lines starting with '#' are ignored.
std::vector<ExpectedSkip> parse_expected_skips(const std::string& text);

// The skips that no entry accepts.
std::vector<SkippedTest> unexpected_skips(const std::vector<SkippedTest>& skipped,
                                          const std::vector<ExpectedSkip>& expected);

}  // namespace vellora::testing
