// The settings module in a data folder whose name holds accents. Paths must
// reach the system intact (UTF-16 at every Win32 call), and the settings file
// and the log must be UTF-8 whatever the system's code page. The module fixes
// its folder on first use, so this is a test program of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// A file name as the system spells it, written without our UTF-8 conversions,
// so a name mangled on its way to the system shows.
#ifdef _WIN32
#define NATIVE_NAME(wide, utf8) fs::path(wide)
#else
#define NATIVE_NAME(wide, utf8) fs::path(utf8)
#endif

const fs::path kDataFolderName = NATIVE_NAME(L"Donn\u00e9es \u00c9t\u00e9",
                                             "Donn\xC3\xA9"
                                             "es \xC3\x89t\xC3\xA9");

std::vector<fs::path> names_in(const fs::path& dir) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

class AccentedDataFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before anything sets the settings module up.
        root() = path_from_utf8(platform::get_environment_variable("PROGRAMDATA").value());
        platform::set_environment_variable("PROGRAMDATA", path_to_utf8(root() / path_from_utf8("Données Été")));
    }
    static fs::path& root() {
        static fs::path r;
        return r;
    }
};

TEST_F(AccentedDataFolder, ModuleSetsUpAndLogsThere) {
    logger().info("Caisse Été: 5 000 €");
    const fs::path data_dir = root() / kDataFolderName / "Vellora";
    EXPECT_EQ(settings_paths().data_dir, data_dir);
    EXPECT_EQ(names_in(root()), std::vector<fs::path>{kDataFolderName});
    ASSERT_TRUE(fs::is_directory(data_dir / "logs"));

    ASSERT_EQ(names_in(data_dir / "logs").size(), 1u);
    const std::string log = read_file(data_dir / "logs" / names_in(data_dir / "logs").front());
    EXPECT_NE(log.find(" - INFO - Configuration charg\xC3\xA9"
                       "e avec encodage ASCII par d\xC3\xA9"
                       "faut"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" - INFO - Caisse \xC3\x89t\xC3\xA9: 5 000 \xE2\x82\xAC\n"), std::string::npos) << log;
}

TEST_F(AccentedDataFolder, SettingsFileIsReadAndWrittenAsUtf8) {
    const fs::path file = root() / kDataFolderName / "Vellora" / "printer_config.json";
    ASSERT_EQ(settings_paths().config_file, file);
    write_file(file, "{\"default_printer_name\": \"Caisse \xC3\x89t\xC3\xA9 \xE2\x82\xAC\", \"currency\": \"F\"}");
    testing::LogCapture log;
    load_config();
    EXPECT_TRUE(log.has("INFO", "Configuration chargée"));
    EXPECT_EQ(config_text("default_printer_name", ""), "Caisse \xC3\x89t\xC3\xA9 \xE2\x82\xAC");

    config()["currency"] = "\xE2\x82\xA3";  // the franc sign, outside every Windows ANSI code page
    save_config();
    EXPECT_TRUE(log.has("INFO", "Configuration sauvegardée"));
    const std::string text = read_file(file);
    EXPECT_NE(text.find("    \"default_printer_name\": \"Caisse \xC3\x89t\xC3\xA9 \xE2\x82\xAC\",\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    \"currency\": \"\xE2\x82\xA3\",\n"), std::string::npos) << text;
    EXPECT_EQ(log.count_containing("ERROR"), 0);
}

TEST(NonAsciiLogFolder, IsProbedAndWrittenUnderItsOwnName) {
    const fs::path names[] = {
        kDataFolderName,
        NATIVE_NAME(L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u65e5\u672c",
                    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xE6\x97\xA5\xE6\x9C\xAC"),
    };
    for (const auto& name : names) {
        SCOPED_TRACE(path_to_utf8(name));
        testing::TempDir dir;
        const fs::path logs = dir.path() / name / "logs";
        EXPECT_EQ(_resolve_log_dir({logs}), logs);
        EXPECT_EQ(names_in(dir.path()), std::vector<fs::path>{name});

        auto handler = make_file_handler(path_to_utf8(logs / "stampelo_20250101.log"));
        ASSERT_TRUE(handler);
        handler("Ligne \xC3\xA9t\xC3\xA9");
        EXPECT_EQ(read_file(logs / "stampelo_20250101.log"), "Ligne \xC3\xA9t\xC3\xA9\n");
    }
}

}  // namespace
}  // namespace vellora
