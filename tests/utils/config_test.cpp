#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::read_file;
using testing::write_file;

// Starts each test with the default map and nothing at the settings path, so a test states only
// what differs from that.
class SettingsFile : public ::testing::Test {
protected:
    // remove_all is used because some tests put a folder at the settings path.
    // LoadMergesMigratesAndValidates and BadFilesLeaveDefaultsWithTwoLines also call this between
    // their rows.
    void SetUp() override {
        config() = default_config();
        std::error_code ec;
        fs::remove_all(file(), ec);
    }
    // Resets after the test too, so that later tests in the same process, whatever their fixture,
    // find neither a leftover file nor changed values.
    void TearDown() override { SetUp(); }
    static const fs::path& file() { return settings_paths().config_file; }
};

// Having no file is a normal start and not a failure: the load logs nothing and does not create
// the file.
TEST_F(SettingsFile, MissingFileKeepsDefaultsAndWritesNothing) {
    LogCapture log;
    load_config();
    EXPECT_EQ(config()["port"], 5789);
    EXPECT_TRUE(config()["default_printer_id"].is_null());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(log.lines().empty());
}

struct LoadCase {
    const char* name;
    const char* file_text;
    const char* key;
    Json expected;
    std::vector<std::string> lines;   // "LEVEL - message", all expected in the log
    std::vector<std::string> absent;  // fragments that must not appear
};

TEST_F(SettingsFile, LoadMergesMigratesAndValidates) {
    const LoadCase cases[] = {
        {"port below range",
         R"({"port": 80})",
         "port",
         5789,
         {"INFO - Configuration chargée", "WARNING - Port invalide: 80, correction vers 5789"},
         {}},
        {"port above range",
         R"({"port": 70000})",
         "port",
         5789,
         {"WARNING - Port invalide: 70000, correction vers 5789"},
         {}},
        {"port as text is replaced, not converted",
         R"({"port": "6000"})",
         "port",
         5789,
         {"WARNING - Port invalide: 6000, correction vers 5789"},
         {}},
        {"port as boolean",
         R"({"port": true})",
         "port",
         5789,
         {"WARNING - Port invalide: True, correction vers 5789"},
         {}},
        {"port as fraction",
         R"({"port": 6000.5})",
         "port",
         5789,
         {"WARNING - Port invalide: 6000.5, correction vers 5789"},
         {}},
        {"valid port kept", R"({"port": 6000})", "port", 6000, {}, {"Port invalide"}},
        {"retired encoding migrated",
         R"({"default_encoding": "cp1252"})",
         "default_encoding",
         "ascii",
         {"INFO - Migration: default_encoding → ascii"},
         {"Force ASCII: default_encoding"}},
        {"standard encoding migrated",
         R"({"standard_encoding": "utf-8"})",
         "standard_encoding",
         "ascii",
         {"INFO - Migration: standard_encoding → ascii"},
         {"Force ASCII"}},
        {"forced to ascii",
         R"({"default_encoding": "latin1"})",
         "default_encoding",
         "ascii",
         {"INFO - Force ASCII: default_encoding latin1 → ascii"},
         {"Migration"}},
        {"pos58 forced to ascii",
         R"({"pos58_encoding": "cp437"})",
         "pos58_encoding",
         "ascii",
         {"INFO - Force ASCII: pos58_encoding cp437 → ascii"},
         {}},
        {"force flag off keeps latin1",
         R"({"force_ascii_for_all": false, "default_encoding": "latin1"})",
         "default_encoding",
         "latin1",
         {},
         {"Force ASCII"}},
        {"force flag of wrong type counts as set",
         R"({"force_ascii_for_all": "non", "default_encoding": "latin1"})",
         "default_encoding",
         "ascii",
         {"INFO - Force ASCII: default_encoding latin1 → ascii"},
         {}},
        {"null encoding forced",
         R"({"default_encoding": null})",
         "default_encoding",
         "ascii",
         {"INFO - Force ASCII: default_encoding None → ascii"},
         {}},
        {"unknown key kept", R"({"host": "127.0.0.1"})", "host", "127.0.0.1", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write_file(file(), c.file_text);
        LogCapture log;
        load_config();
        EXPECT_EQ(config()[c.key], c.expected);
        for (const auto& line : c.lines) {
            auto sep = line.find(" - ");
            EXPECT_TRUE(log.has(line.substr(0, sep), line.substr(sep + 3))) << line;
        }
        for (const auto& fragment : c.absent) EXPECT_EQ(log.count_containing(fragment), 0) << fragment;
        // Corrections live in memory only.
        EXPECT_EQ(read_file(file()), c.file_text);
    }
}

// The single key in the file is invalid and falls back to 5789, so the whole map must equal the
// defaults. This also shows that a load adds no key of its own.
TEST_F(SettingsFile, PartialFileKeepsOtherDefaults) {
    write_file(file(), R"({"port": 80})");
    load_config();
    Json expected = default_config();
    EXPECT_EQ(config(), expected);
}

// A file is taken whole or not at all. The array and the bare number are valid JSON but hold no
// settings, so they fail like broken text does. In the nested row the valid port 6000 is dropped
// with the rest, and the map keeps 5789.
TEST_F(SettingsFile, BadFilesLeaveDefaultsWithTwoLines) {
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{port: 80"},
        {"not an object", "[1, 2, 3]"},
        {"a bare number", "6000"},
        {"empty", ""},
        // Copying or writing back a value recurses once per level.
        {"nested 100000 levels", R"({"port": 6000, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        SetUp();
        write_file(file(), text);
        LogCapture log;
        load_config();
        EXPECT_EQ(config(), default_config());
        EXPECT_EQ(log.count_containing("ERROR - Erreur lors du chargement de la configuration: "), 1);
        EXPECT_TRUE(log.has("INFO", "Utilisation de la configuration par défaut"));
    }
}

// Something exists at the path but cannot be read as a file, so, unlike a missing file, this is
// logged as an error.
TEST_F(SettingsFile, UnreadableFileLeavesDefaults) {
    fs::create_directories(file());  // a folder where the file should be
    LogCapture log;
    load_config();
    EXPECT_EQ(config(), default_config());
    EXPECT_EQ(log.count_containing("ERROR - Erreur lors du chargement de la configuration: "), 1);
    EXPECT_TRUE(log.has("INFO", "Utilisation de la configuration par défaut"));
}

// The second file has no currency, yet "EUR" stays: a load starts from the current map and not
// from the defaults.
TEST_F(SettingsFile, SecondLoadMergesOnTop) {
    write_file(file(), R"({"currency": "EUR"})");
    load_config();
    write_file(file(), R"({"port": 6001})");
    load_config();
    EXPECT_EQ(config()["currency"], "EUR");
    EXPECT_EQ(config()["port"], 6001);
}

// Pins the layout byte for byte: four spaces per level, keys in the order of the defaults, an
// added key such as "host" after them, accents written as UTF-8 and not as escapes, and no line
// feed at the end.
TEST_F(SettingsFile, SaveWritesTheExactFormat) {
    config()["default_printer_name"] = "Caisse Été";
    config()["host"] = "127.0.0.1";
    LogCapture log;
    save_config();
    const std::string expected =
        "{\n"
        "    \"default_printer_id\": null,\n"
        "    \"default_printer_name\": \"Caisse Été\",\n"
        "    \"default_printer_width\": \"58mm\",\n"
        "    \"autostart\": true,\n"
        "    \"port\": 5789,\n"
        "    \"default_encoding\": \"ascii\",\n"
        "    \"pos58_encoding\": \"ascii\",\n"
        "    \"standard_encoding\": \"ascii\",\n"
        "    \"force_ascii_for_all\": true,\n"
        "    \"force_ascii_for_pos58\": true,\n"
        "    \"allow_encoding_override\": true,\n"
        "    \"smart_fallback\": true,\n"
        "    \"printer_codepage\": \"WPC1252\",\n"
        "    \"fallback_encodings\": [\n"
        "        \"ascii\",\n"
        "        \"cp1252\",\n"
        "        \"cp850\",\n"
        "        \"latin1\",\n"
        "        \"cp437\"\n"
        "    ],\n"
        "    \"ascii_conversion_mode\": \"smart\",\n"
        "    \"preserve_euro_symbol\": true,\n"
        "    \"preserve_ligatures\": true,\n"
        "    \"currency\": \"FCFA\",\n"
        "    \"currency_decimals\": 0,\n"
        "    \"api_key\": \"\",\n"
        "    \"allowed_origins\": [],\n"
        "    \"log_encoding_decisions\": true,\n"
        "    \"debug_encoding\": false,\n"
        "    \"host\": \"127.0.0.1\"\n"
        "}";
    EXPECT_EQ(read_file(file()), expected);
    EXPECT_TRUE(log.has("INFO", "Configuration sauvegardée"));
}

// In the file "zeta" comes before "port"; once saved, the known keys take their default order and
// "zeta" comes last.
TEST_F(SettingsFile, SaveThenLoadRoundTripsUnknownKeysAfterDefaults) {
    write_file(file(), R"({"zeta": [1, {"a": "é"}], "port": 6002})");
    load_config();
    save_config();
    // Emptied of the loaded values, so that what is checked below can only come from the saved
    // file.
    config() = default_config();
    load_config();
    EXPECT_EQ(config()["port"], 6002);
    EXPECT_EQ(config()["zeta"][1]["a"], "é");
    EXPECT_EQ(std::prev(config().end()).key(), "zeta");
}

// A folder at the settings path makes the write fail. The caller learns it from the return value,
// and the change stays in the map.
TEST_F(SettingsFile, FailedSaveLogsAndKeepsMap) {
    fs::create_directories(file());
    config()["currency"] = "XOF";
    LogCapture log;
    EXPECT_FALSE(save_config());
    EXPECT_EQ(log.count_containing("ERROR - Erreur lors de la sauvegarde de la configuration: "), 1);
    EXPECT_EQ(config()["currency"], "XOF");
}

// One trailing comma must not cost the keys the file held (an API key above all).
TEST_F(SettingsFile, AFileThatFailedToLoadIsNeverWrittenOver) {
    const std::string broken = "{\n    \"api_key\": \"secret\",\n    \"host\": \"127.0.0.1\",\n}";
    write_file(file(), broken);
    load_config();
    EXPECT_EQ(config_load_error(), "JSON invalide à la ligne 4, colonne 1");
    EXPECT_EQ(config()["api_key"], "");

    EXPECT_FALSE(save_config());
    const SaveResult refused = save_config_changes({{"default_printer_id", 1}});
    EXPECT_FALSE(refused.saved);
    EXPECT_NE(refused.error.find(path_to_utf8(file())), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("illisible (JSON invalide à la ligne 4"), std::string::npos) << refused.error;
    EXPECT_EQ(read_file(file()), broken);

    // Mended by hand: a save sets its own key and keeps the file's. The whole
    // map (defaults since the failed load) is still never written.
    write_file(file(), R"({"api_key": "secret", "host": "127.0.0.1"})");
    EXPECT_TRUE(save_config_changes({{"default_printer_id", 1}}).saved);
    EXPECT_EQ(read_file(file()),
              dump_settings({{"default_printer_id", 1}, {"api_key", "secret"}, {"host", "127.0.0.1"}}));
    EXPECT_FALSE(save_config());

    load_config();
    EXPECT_EQ(config_load_error(), std::nullopt);
    EXPECT_TRUE(save_config());
}

// The dashboard saves what an action changed, over what the file holds then:
// a key added by hand while it ran stays, and the map itself is left alone.
TEST_F(SettingsFile, ASaveSetsOnlyTheKeysItIsGiven) {
    write_file(file(), R"({"zeta": 1, "port": 6000, "currency": "EUR"})");
    load_config();
    write_file(file(), R"({"zeta": 1, "port": 6000, "currency": "XOF", "api_key": "cle"})");
    ASSERT_TRUE(save_config_changes({{"port", 7000}, {"default_encoding", "cp437"}}).saved);
    EXPECT_EQ(
        read_file(file()),
        dump_settings(
            {{"port", 7000}, {"default_encoding", "cp437"}, {"currency", "XOF"}, {"api_key", "cle"}, {"zeta", 1}}));
    EXPECT_EQ(config()["port"], 6000);
    EXPECT_EQ(config()["currency"], "EUR");
}

// A file size limit stands in for a full disk. In a child process, so the
// limit and the ignored SIGXFSZ stay there.
TEST_F(SettingsFile, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "file size limits (setrlimit) are a POSIX facility";
#else
    const std::string old_text = R"({"port": 6000})";
    write_file(file(), old_text);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // The old file, 14 bytes long, is under this limit, but 200 characters of currency are
        // not, so the write has to fail. With SIGXFSZ ignored, the system reports an error to the
        // writer instead of ending the process.
        limit.rlim_cur = 64;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        const SaveResult r = save_config_changes({{"currency", std::string(200, 'X')}});
        ::_exit(!r.saved && r.error.find("écriture impossible") != std::string::npos ? 0 : 1);
    }
    // Test failures recorded in the child would not reach this process, so the child answers by
    // exit code: 0 when the save failed with the expected message, 1 when it did not, 3 when the
    // limit could not be set.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(file()), old_text);
    // The search text starts with a dot, so the settings file itself, which has none before its
    // name, does not match.
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".printer_config.json"), std::string::npos) << entry.path();
    }
#endif
}

// A value of the wrong type is never converted to text or to an integer: the number 12 gives the
// fallback text, and "3" gives no integer. Flags do accept other types: empty text and 0 count as
// false, a list with an element as true.
TEST_F(SettingsFile, TypedReadersTolerateWrongTypes) {
    write_file(file(), R"({"currency": 12, "currency_decimals": "deux", "default_printer_id": "3",
                           "autostart": "", "smart_fallback": 0, "preserve_ligatures": [1]})");
    load_config();
    EXPECT_EQ(config_text("currency", "FCFA"), "FCFA");
    EXPECT_EQ(config_integer("currency_decimals"), std::nullopt);
    EXPECT_EQ(config_integer("default_printer_id"), std::nullopt);
    // For the three keys present in the file, the fallback is the opposite of the expected result,
    // so a reader that merely returned its fallback would fail.
    EXPECT_FALSE(config_flag("autostart", true));
    EXPECT_FALSE(config_flag("smart_fallback", true));
    EXPECT_TRUE(config_flag("preserve_ligatures", false));
    EXPECT_TRUE(config_flag("absent_key", true));
    EXPECT_EQ(config_integer("port"), 5789);
}

TEST(Settings, DataFolderFollowsProgramData) {
    const auto& paths = settings_paths();
    EXPECT_EQ(paths.data_dir.filename(), "Vellora");
    EXPECT_EQ(paths.data_dir.parent_path().filename(), "PROGRAMDATA");  // set by the test main
    EXPECT_EQ(paths.config_file, paths.data_dir / "printer_config.json");
    EXPECT_EQ(paths.log_dir, paths.data_dir / "logs");
}

// Text comes without quotes, and booleans and null in the forms that the load messages above use,
// as in "Port invalide: True".
TEST(Settings, DisplayValueWritesValuesAsLogsShowThem) {
    EXPECT_EQ(display_value(Json("latin1")), "latin1");
    EXPECT_EQ(display_value(Json(true)), "True");
    EXPECT_EQ(display_value(Json(false)), "False");
    EXPECT_EQ(display_value(Json()), "None");
    EXPECT_EQ(display_value(Json(80)), "80");
}

}  // namespace
}  // namespace vellora
