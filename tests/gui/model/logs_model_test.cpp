// The logs page's text, without a window.
#include "gui/model/logs_model.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vellora::gui {
namespace {

TEST(LoadLogs, ShowsTheNewestDailyFileWhole) {
    testing::TempDir dir("vellora-logs");
    const auto logs = dir.path() / "logs";
    const std::string none = "Aucun fichier journal trouvé.";
    EXPECT_EQ(load_logs(logs), none);  // no folder

    std::filesystem::create_directories(logs);
    testing::write_file(logs / "service_error.log", "Erreur critique\n");
    testing::write_file(logs / "notes_stampelo_20991231.log", "x");
    EXPECT_EQ(load_logs(logs), none);  // only other files

    testing::write_file(logs / "stampelo_20260101.log", "premier jour\n");
    const std::string newest = "2026-01-02 08:00:00,000 - INFO - Café prêt\nligne 2\n";
    testing::write_file(logs / "stampelo_20260102.log", newest);
    EXPECT_EQ(load_logs(logs), newest);

    testing::write_file(logs / "stampelo_20260103.log", "");
    EXPECT_EQ(load_logs(logs), "");

    // One Latin-1 byte (an older logger wrote request paths as they came)
    // costs one character, not the day.
    testing::write_file(logs / "stampelo_20260104.log", "caf\xe9 ok\nété \xC3\n");
    EXPECT_EQ(load_logs(logs), "caf\uFFFD ok\nété \uFFFD\n");
}

}  // namespace
}  // namespace vellora::gui
