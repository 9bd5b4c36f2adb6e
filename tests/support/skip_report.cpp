#include "support/skip_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace vellora::testing {

std::vector<SkippedTest> skipped_tests() {
    std::vector<SkippedTest> out;
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < run.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *run.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            const ::testing::TestResult& result = *test.result();
            if (!test.should_run() || !result.Skipped()) continue;
            std::string reason;
            for (int p = 0; p < result.total_part_count(); ++p) {
                const auto& part = result.GetTestPartResult(p);
                if (part.skipped()) reason += part.message();
            }
            out.push_back({std::string(suite.name()) + "." + test.name(), reason});
        }
    }
    return out;
}

std::vector<ExpectedSkip> parse_expected_skips(const std::string& text) {
    std::vector<ExpectedSkip> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const auto name_end = line.find_first_of(" \t", start);
        const auto reason_start = line.find_first_not_of(" \t", name_end == std::string::npos ? line.size() : name_end);
        out.push_back(
            {line.substr(start, name_end - start), reason_start == std::string::npos ? "" : line.substr(reason_start)});
    }
    return out;
}

std::vector<SkippedTest> unexpected_skips(const std::vector<SkippedTest>& skipped,
                                          const std::vector<ExpectedSkip>& expected) {
    std::vector<SkippedTest> out;
    for (const SkippedTest& s : skipped) {
        const bool accepted = std::any_of(expected.begin(), expected.end(), [&](const ExpectedSkip& e) {
            const bool named =
                e.name.ends_with(".*") ? s.name.starts_with(e.name.substr(0, e.name.size() - 1)) : e.name == s.name;
            return named && !e.reason.empty() && s.reason.find(e.reason) != std::string::npos;
        });
        if (!accepted) out.push_back(s);
    }
    return out;
}

}  // namespace vellora::testing
