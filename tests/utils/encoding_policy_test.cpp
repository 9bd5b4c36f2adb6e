#include <gtest/gtest.h>

#include <sstream>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "utils/config.h"
#include "utils/encoding_policy.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;

// Gives each test the default map and no settings file, and restores both afterwards because later
// tests share them.
class EncodingPolicy : public ::testing::Test {
protected:
    void SetUp() override {
        config() = default_config();
        std::error_code ec;
        fs::remove(settings_paths().config_file, ec);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(EncodingPolicy, ForcedAsciiByDefault) {
    LogCapture log;
    EXPECT_EQ(get_optimal_encoding_for_printer("Epson TM-T88V"), "ascii");
    EXPECT_TRUE(log.has("INFO", "Force ASCII pour toutes imprimantes: Epson TM-T88V → ascii"));
    // An empty name gets the same answer but logs nothing, so the count below stays at the one
    // line of the first call.
    EXPECT_EQ(get_optimal_encoding_for_printer(""), "ascii");
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(EncodingPolicy, UnforcedUsesDefaultEncoding) {
    config()["force_ascii_for_all"] = false;
    config()["default_encoding"] = "cp850";
    LogCapture log;
    EXPECT_EQ(get_optimal_encoding_for_printer("Star TSP100"), "cp850");
    EXPECT_TRUE(log.has("INFO", "Encodage pour Star TSP100: cp850"));

    // This switch silences the log line only: the answer is still "cp850", and the count stays at
    // one.
    config()["log_encoding_decisions"] = false;
    EXPECT_EQ(get_optimal_encoding_for_printer("Star TSP100"), "cp850");
    EXPECT_EQ(log.lines().size(), 1u);
}

// Neither refusal touches the map or creates the file. With overriding disabled even "ascii", a
// valid name, is refused, so the switch applies whatever the encoding asked for.
TEST_F(EncodingPolicy, SetEncodingRefusesUnknownNamesAndDisabledOverride) {
    LogCapture log;
    EXPECT_FALSE(set_printer_encoding("POS-58", "utf-16"));
    EXPECT_TRUE(log.has("ERROR", "Encodage invalide: utf-16"));
    config()["allow_encoding_override"] = false;
    EXPECT_FALSE(set_printer_encoding("POS-58", "ascii"));
    EXPECT_TRUE(log.has("WARNING", "Modification d'encodage désactivée dans la configuration"));
    EXPECT_EQ(config()["default_encoding"], "ascii");
    EXPECT_FALSE(fs::exists(settings_paths().config_file));
}

TEST_F(EncodingPolicy, SetEncodingWarnsSavesAndIsForcedBackAtNextLoad) {
    LogCapture log;
    EXPECT_TRUE(set_printer_encoding("POS-58", "cp1252"));
    EXPECT_TRUE(log.has("WARNING", "Attention: Changement d'encodage de ASCII vers cp1252 pour POS-58"));
    EXPECT_TRUE(log.has("INFO", "Encodage modifié pour POS-58: cp1252"));
    // Parsed straight from the file, because load_config would turn the value into "ascii" and
    // hide what was saved.
    EXPECT_EQ(Json::parse(testing::read_file(settings_paths().config_file))["default_encoding"], "cp1252");

    config() = default_config();
    load_config();
    EXPECT_EQ(config()["default_encoding"], "ascii");
}

// The erased smart_fallback is still reported, as true, while ascii_conversion_mode shows the
// value set in the map. The order of the members is part of what is checked, here and in the
// dumped text of "recommended".
TEST_F(EncodingPolicy, ReportListsMembersInOrderWithFallbacks) {
    config().erase("smart_fallback");
    config()["ascii_conversion_mode"] = "strict";
    const Json info = get_encoding_info();
    std::vector<std::string> keys;
    for (auto& [k, v] : info.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"default_encoding", "pos58_encoding", "standard_encoding",
                                              "force_ascii_for_all", "force_ascii_for_pos58", "smart_fallback",
                                              "ascii_conversion_mode", "available_encodings", "recommended"}));
    EXPECT_EQ(info["smart_fallback"], true);
    EXPECT_EQ(info["ascii_conversion_mode"], "strict");
    EXPECT_EQ(info["available_encodings"], Json::array({"ascii", "cp1252", "cp850", "latin1", "cp437"}));
    EXPECT_EQ(info["recommended"].dump(),
              R"({"ALL":"ascii","POS-58":"ascii","Epson":"ascii","Star":"ascii","Generic":"ascii"})");
}

// The names are padded so that the arrows line up: "POS-58" is followed by five spaces and
// "Generic" by four, eleven columns each.
TEST_F(EncodingPolicy, ConsoleCheckPrintsCasesAndSettings) {
    std::ostringstream out;
    test_encoding_configuration(out);
    const std::string expected =
        "🧪 TEST CONFIGURATION ENCODAGE ASCII PAR DÉFAUT\n"
        "==================================================\n"
        "Test POS-58     → ascii\n"
        "Test POS58      → ascii\n"
        "Test Epson      → ascii\n"
        "Test Star       → ascii\n"
        "Test Generic    → ascii\n"
        "\n"
        "Configuration actuelle:\n"
        "  default_encoding: ascii\n"
        "  pos58_encoding: ascii\n"
        "  standard_encoding: ascii\n"
        "  force_ascii_for_all: True\n"
        "  force_ascii_for_pos58: True\n"
        "  smart_fallback: True\n"
        "  ascii_conversion_mode: smart\n";
    EXPECT_EQ(out.str(), expected);
}

TEST_F(EncodingPolicy, SystemInfoOnlyWhenDebugEncodingIsSet) {
    {
        // The block ends this capture before the flag is set, so the lines of the second call are
        // judged apart from the silent first one.
        LogCapture log;
        log_system_encoding_info();
        EXPECT_TRUE(log.lines().empty());
    }
    config()["debug_encoding"] = true;
    LogCapture log;
    log_system_encoding_info();
    const auto lines = log.lines();
    // Must stop the test on failure, since the lines below index into the list.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "INFO - === Informations encodage système - ASCII par défaut ===");
    // rfind from position 0 matches only at the start of the line, which leaves the rest,
    // different on each machine, unchecked.
    EXPECT_EQ(lines[1].rfind("INFO - Plateforme: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("INFO - Encodage par défaut", 0), 0u);
    EXPECT_EQ(lines[3], "INFO - Encodage système fichiers: utf-8");
    EXPECT_EQ(log.count_containing("=== Configuration encodage application - ASCII UNIVERSEL ==="), 1);
    EXPECT_EQ(lines.back(), "INFO - ascii_conversion_mode: smart");
    EXPECT_TRUE(log.has("INFO", "force_ascii_for_all: True"));
}

}  // namespace
}  // namespace vellora
