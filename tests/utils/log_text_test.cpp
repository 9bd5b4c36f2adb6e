#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "utils/config.h"
#include "utils/log_text.h"

namespace vellora {
namespace {

TEST(LogText, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
    struct Case {
        std::string value;
        std::string logged;
    };
    for (const Case& c : {
             Case{"raw", "raw"}, Case{"café → hôtel", "café → hôtel"},
             Case{"x\r\n2026-12-16 10:00:00,000 - ERROR - faux", "x\\r\\n2026-12-16 10:00:00,000 - ERROR - faux"},
             Case{"a\tb", "a\\tb"}, Case{std::string("nul\0bel\a", 8), "nul\\x00bel\\x07"}, Case{"del\x7f", "del\\x7F"},
             Case{"\\\\.\\COM3", "\\\\.\\COM3"},
             // Bytes that are not UTF-8: the file stays readable as UTF-8.
             Case{"/caf\xe9", "/caf\\xE9"}, Case{"\xC3", "\\xC3"},                    // cut short at the end
             Case{"\xC3(\xC3\xA9", "\\xC3(é"},                                        // cut short, then whole
             Case{"\xED\xA0\x80", "\\xED\\xA0\\x80"},                                 // a surrogate
             Case{"\xC0\xAF", "\\xC0\\xAF"},                                          // overlong
             Case{"\xEF\xBF\xBD \xF0\x9F\x8E\xAF", "\xEF\xBF\xBD \xF0\x9F\x8E\xAF"},  // U+FFFD and 🎯 themselves
         }) {
        EXPECT_EQ(log_text(c.value), c.logged);
    }
}

// A request value cannot start a line of its own in the log.
TEST(LogText, EveryLogEntryStaysOneLine) {
    (void)config();  // settings loaded (and their own log line written) before the capture
    testing::LogCapture capture;
    logger().info("Requête d'impression reçue, type: raw\nERROR - entrée forgée");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines.front();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("raw\\nERROR - entrée forgée"), std::string::npos) << line;
}

}  // namespace
}  // namespace vellora
