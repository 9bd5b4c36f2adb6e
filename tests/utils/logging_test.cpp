#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

#include "base/text_excerpt.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "utils/config.h"
#include "utils/logging.h"
#include "utils/paths.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::LogCapture;
using testing::read_file;
using testing::TempDir;

TEST(LogLine, HasLocalTimeMillisecondsLevelAndMessage) {
    const auto when = system_clock::time_point(seconds(1'700'000'000) + milliseconds(7));
    const std::string line = format_log_line(when, LogLevel::warning, "Port invalide: 80");
    EXPECT_TRUE(
        std::regex_match(line, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},007 - WARNING - Port invalide: 80)")))
        << line;
    EXPECT_NE(format_log_line(when, LogLevel::error, "x").find(" - ERROR - x"), std::string::npos);
    EXPECT_NE(format_log_line(when, LogLevel::info, "x").find(",007 - INFO - x"), std::string::npos);
}

TEST(LogLine, DebugRecordsAreDropped) {
    LogCapture log;
    logger().debug("invisible");
    // Shows that the capture does receive lines; without it, the zero count of the debug line
    // would prove nothing.
    logger().info("visible");
    EXPECT_EQ(log.count_containing("invisible"), 0);
    EXPECT_TRUE(log.has("INFO", "visible"));
}

TEST(LogFile, NameCarriesTheLocalStartDate) {
    // Local noon, and the last second of a local day.
    for (const auto& [hour, minute, second] : {std::tuple{12, 0, 0}, std::tuple{23, 59, 59}}) {
        // The second time guards against naming by UTC: west of Greenwich, 23:59:59 on 5 January
        // is already 6 January in UTC.
        std::tm local{};
        local.tm_year = 2024 - 1900;
        local.tm_mon = 0;
        local.tm_mday = 5;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // A negative value lets mktime work out whether summer time applies on that date.
        local.tm_isdst = -1;
        EXPECT_EQ(log_file_name(system_clock::from_time_t(std::mktime(&local))), "stampelo_20240105.log");
    }
}

TEST(LogFile, ModuleSetUpWritesItsFirstLineToTheDataFolderLog) {
    logger();  // module set up
    // The name the logger chose: rebuilt here, it would change at midnight.
    const std::optional<fs::path> file = log_file_path();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), settings_paths().log_dir);
    EXPECT_TRUE(std::regex_match(path_to_utf8(file->filename()), std::regex(R"(stampelo_20\d{6}\.log)")));
    // Searched for and not compared whole, since other lines may have been written to this file by
    // the same process.
    const std::string text = read_file(*file);
    EXPECT_NE(text.find(" - INFO - Configuration chargée avec encodage ASCII par défaut pour toutes les imprimantes\n"),
              std::string::npos)
        << path_to_utf8(*file);
}

TEST(LogFile, AppendsWholeLinesFromManyThreads) {
    TempDir dir;
    const std::string path = path_to_utf8(dir.path() / "stampelo_test.log");
    {
        // The first handler is gone before the second opens the same path, so finding its line
        // first in the file proves that opening appends and does not truncate.
        auto first = make_file_handler(path);
        ASSERT_TRUE(first);
        first("ancienne ligne");
    }
    auto handler = make_file_handler(path);
    ASSERT_TRUE(handler);
    configure_root_logging({});  // only the test's handler below
    const int id = add_log_handler(handler);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) logger().info("fil " + std::to_string(t) + " ligne " + std::to_string(i));
        });
    }
    for (auto& t : threads) t.join();
    remove_log_handler(id);
    // The handlers belong to the whole process: without this call, later tests would run with none
    // of the normal ones.
    setup_logging();  // back to the normal handlers

    std::istringstream lines(read_file(dir.path() / "stampelo_test.log"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "ancienne ligne");
    int count = 0;
    // Two lines mixed together would not match this pattern, and a lost one would show in the
    // count of 1600 below.
    const std::regex whole(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - INFO - fil \d ligne \d+)");
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        ++count;
    }
    EXPECT_EQ(count, 8 * 200);
}

TEST(LogFile, FullFilesAreSetAsideAndTheOldestRemovedPastTheFolderBound) {
    TempDir dir;
    const fs::path logs = dir.path();
    // Older days' files, oldest first by their times.
    const auto old_file = [&](const char* name, int days_ago) {
        testing::write_file(logs / name, std::string(300, 'x'));
        // Age is set through the file time, because files written moments apart would otherwise
        // give no clear oldest one.
        fs::last_write_time(logs / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * days_ago));
    };
    old_file("stampelo_20240101.log", 3);
    old_file("stampelo_20240102.log", 2);
    testing::write_file(logs / "autre.log", std::string(5000, 'x'));  // not a log of ours: kept
    const std::string path = path_to_utf8(logs / "stampelo_20240103.log");
    // At most 100 bytes for one file and 800 for the log files of the folder together.
    auto handler = make_file_handler(path, LogFileLimits{100, 800});
    ASSERT_TRUE(handler);
    const std::string line(39, 'a');  // 40 bytes with its line feed
    for (int i = 0; i < 7; ++i) handler(line);

    // Two lines per file: two set aside as .1 and .2, the third still under the daily name.
    EXPECT_EQ(read_file(logs / "stampelo_20240103.1.log"), line + "\n" + line + "\n");
    EXPECT_EQ(read_file(logs / "stampelo_20240103.2.log"), line + "\n" + line + "\n");
    EXPECT_EQ(read_file(logs / "stampelo_20240103.3.log"), line + "\n" + line + "\n");
    EXPECT_EQ(read_file(logs / "stampelo_20240103.log"), line + "\n");
    // 300 + 300 + 3 x 80 bytes passed 800 at the third rotation: the oldest day went.
    EXPECT_FALSE(fs::exists(logs / "stampelo_20240101.log"));
    // Removal stops once the total fits: 840 less 300 is 540. The 5000 bytes of autre.log are not
    // counted, or this file would have gone too.
    EXPECT_TRUE(fs::exists(logs / "stampelo_20240102.log"));
    EXPECT_TRUE(fs::exists(logs / "autre.log"));
}

// The limit counts characters, 200 unless given, and the ellipsis comes on top of it. "Café" has
// four characters in five bytes, so a limit of 4 leaves it whole, and a text exactly at the limit
// gets no ellipsis.
TEST(Excerpt, CutsToWholeCharactersThenAnEllipsis) {
    EXPECT_EQ(excerpt(std::string(200, 'a')), std::string(200, 'a'));
    EXPECT_EQ(excerpt(std::string(201, 'a')), std::string(200, 'a') + "…");
    // 200 two-byte characters fit; the 201st is not split.
    std::string accents;
    for (int i = 0; i < 201; ++i) accents += "é";
    EXPECT_EQ(excerpt(accents), accents.substr(0, 400) + "…");
    EXPECT_EQ(excerpt("Café", 3), "Caf…");
    EXPECT_EQ(excerpt("Café", 4), "Café");
}

TEST(Logger, LongMessagesAreCutAndRepeatedFaultsCanBeHeldBack) {
    LogCapture log;
    logger().info(std::string(10'000, 'v'));
    ASSERT_EQ(log.lines().size(), 1u);
    // Leaves room for the level and the ellipsis around the message, which is cut well below its
    // 10,000 characters.
    EXPECT_LT(log.lines()[0].size(), 2100u);
    EXPECT_TRUE(log.lines()[0].ends_with("v…"));

    ThreadLogTally tally;
    logger().warning("premier défaut");
    tally.mute(true);
    logger().error("défaut tu");
    logger().info("information");  // only warnings and errors are counted and held back
    tally.mute(false);
    // The warning written and the error held back both count: muting stops the output, not the
    // counting.
    EXPECT_EQ(tally.faults(), 2u);
    EXPECT_EQ(log.count_containing("premier défaut"), 1);
    EXPECT_EQ(log.count_containing("défaut tu"), 0);
    EXPECT_EQ(log.count_containing("information"), 1);
}

// The handler does not create missing parent folders; it comes back empty, which callers can test
// before use.
TEST(LogFile, UnopenableFileGivesNoHandler) {
    TempDir dir;
    EXPECT_FALSE(make_file_handler(path_to_utf8(dir.path() / "absent" / "x.log")));
}

// A file size limit stands in for a full disk. In a child process, so the
// limit and the ignored SIGXFSZ stay there.
TEST(LogFile, AFailedWriteLosesThatLineOnlyAndNeverHalfOfIt) {
#ifdef _WIN32
    GTEST_SKIP() << "file size limits (setrlimit) are a POSIX facility";
#else
    TempDir dir;
    const std::string path = path_to_utf8(dir.path() / "stampelo_limite.log");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        auto handler = make_file_handler(path);
        if (!handler) ::_exit(2);
        handler("ligne 1");  // 8 bytes
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 20;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        handler("ligne 2, trop longue pour la limite");  // would pass 20 bytes
        handler("l3");                                   // fits: the file still takes lines
        if (::setrlimit(RLIMIT_FSIZE, &old) != 0) ::_exit(4);
        handler("ligne 4, apres la limite levee");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(dir.path() / "stampelo_limite.log"), "ligne 1\nl3\nligne 4, apres la limite levee\n");
#endif
}

TEST(LogFolder, FirstWritableCandidateWinsAndProbeIsRemoved) {
    TempDir dir;
    // A regular file where a parent folder should be makes a candidate unusable
    // whatever the user's rights.
    testing::write_file(dir.path() / "blocker", "");
    const fs::path blocked = dir.path() / "blocker" / "Vellora" / "logs";
    const fs::path second = dir.path() / "local" / "Vellora" / "logs";
    const fs::path third = dir.path() / "temp" / "Vellora" / "logs";

    // Candidates are tried in order and the search ends at the first that works, creating its
    // folders on the way. The third is never touched, as the check on its absence shows.
    EXPECT_EQ(_resolve_log_dir({blocked, second, third}), second);
    EXPECT_TRUE(fs::is_directory(second));
    EXPECT_FALSE(fs::exists(second / ".write_test"));
    EXPECT_FALSE(fs::exists(third));

    EXPECT_EQ(_resolve_log_dir({blocked, blocked, third}), third);
    // With no usable candidate the result is empty, and no exception is thrown.
    EXPECT_EQ(_resolve_log_dir({blocked, blocked, blocked}), std::nullopt);
}

// The order is the preference: the data folder, then the local one, then the temporary one. The
// names two levels up match because the test main names each folder after its variable.
TEST(LogFolder, CandidatesFollowTheEnvironment) {
    const auto candidates = log_dir_candidates(settings_paths().log_dir);
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], settings_paths().log_dir);
    EXPECT_EQ(candidates[1].parent_path().parent_path().filename(), "LOCALAPPDATA");
    EXPECT_EQ(candidates[2].parent_path().parent_path().filename(), "TEMP");
    EXPECT_EQ(candidates[2].filename(), "logs");
}

}  // namespace
}  // namespace vellora
