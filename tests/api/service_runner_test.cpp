#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "api/build_constants.h"
#include "service/service_runner.h"
#include "service/standalone_runner.h"
#include "support/temp_dir.h"
#include "test_server.h"
#include "utils/certificate_pair.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(ServiceErrorLog, EachEntryStartsWithALineFeedAndTheTime) {
    TempDir dir;
    _log_error(dir.path(), "RegisterServiceCtrlHandlerW a echoue");
    _log_error(dir.path(), "Erreur critique : x", "Trace :\n  a\n");
    const std::string text = testing::read_file(dir.path() / "service_error.log");
    // regex_match covers the whole file, so it must hold exactly these two entries, in order, with
    // the trace copied as given after its message.
    const std::regex shape(
        "\n\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] RegisterServiceCtrlHandlerW a echoue\n"
        "\n\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] Erreur critique : x\nTrace :\n  a\n");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    // An entry for a folder that does not exist is dropped without an exception, and the folder is
    // not created.
    EXPECT_NO_THROW(_log_error(dir.path() / "missing" / "folder", "perdu"));
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(CertificatePairs, FirstFolderWithBothFilesWins) {
    TempDir a, b, c;
    testing::write_file(a.path() / "cert.pem", "c");  // no key: does not count
    testing::write_file(b.path() / "cert.pem", "c");
    testing::write_file(b.path() / "key.pem", "k");
    testing::write_file(c.path() / "cert.pem", "c");
    testing::write_file(c.path() / "key.pem", "k");
    auto pair = first_complete_pair({a.path(), b.path(), c.path()});
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->cert, b.path() / "cert.pem");
    EXPECT_EQ(pair->key, b.path() / "key.pem");
    // With c listed before b, c wins: the order of the list decides between complete pairs.
    EXPECT_EQ(first_complete_pair({c.path(), b.path()})->cert, c.path() / "cert.pem");
    EXPECT_FALSE(first_complete_pair({a.path()}));
    // The service prefers its own folder.
    EXPECT_EQ(service_certificate_pair(c.path())->cert, c.path() / "cert.pem");
}

TEST(ServiceRunner, PortInUseWritesOneCriticalEntryWithItsTrace) {
    // Something already listens on the port the settings name.
    TempDir busy_dir;
    const Application busy_app = testing::app_in(busy_dir.path());
    testing::TestServer busy(busy_app);

    TempDir program;
    fs::create_directories(program.path() / "logs");
    const fs::path settings = settings_paths().config_file;
    testing::write_file(settings, Json{{"host", "127.0.0.1"}, {"port", busy.port()}}.dump());
    const fs::path cwd = fs::current_path();
    // A service reports running only from this call: never for a port it could not take.
    bool listening = false;
    const bool served = _run_server(program.path(), [&] { listening = true; });
    fs::current_path(cwd);
    fs::remove(settings);
    config() = default_config();

    EXPECT_FALSE(served);
    EXPECT_FALSE(listening);
    EXPECT_TRUE(fs::exists(program.path() / "static" / "index.html"));
    const std::string log = testing::read_file(program.path() / "logs" / "service_error.log");
    const std::string port = std::to_string(busy.port());
    const std::regex entry(
        "\n\\[[-0-9: ]{19}\\] Erreur critique du serveur web \\(cpp-httplib\\) : "
        "impossible d'écouter sur 127\\.0\\.0\\.1:" +
        port +
        " \\(adresse déjà utilisée\\)\n"
        "Trace \\(de l'étape en cours à la cause\\) :\n"
        "  étape : démarrage du serveur web sur 127\\.0\\.0\\.1:" +
        port +
        "\n"
        "  std::runtime_error: impossible d'écouter .*\n");
    EXPECT_TRUE(std::regex_match(log, entry)) << log;
}

TEST(StandaloneRunner, BannerEndsWithTheHttpsAddressOrTheHttpWarning) {
    std::ostringstream https, http;
    write_api_banner(https, "0.0.0.0", 6000, true);
    write_api_banner(http, "0.0.0.0", 6000, false);
    EXPECT_EQ(https.str().substr(0, https.str().find('\n')),
              "🖨️  API d'impression thermique démarrée sur http://0.0.0.0:6000");
    EXPECT_TRUE(
        https.str().ends_with("🔒 HTTPS activé\n   → https://printer." + std::string(LOOPBACK_HOST_NAME) + ":6000\n"))
        << https.str();
    EXPECT_TRUE(
        http.str().ends_with("\n⚠️  Certificat SSL non trouvé, démarrage en HTTP (localhost uniquement)\n"));
}

}  // namespace
}  // namespace vellora
