// The real Vellora program, copied into a temp program folder so the test
// controls its cert.pem/key.pem and static/, talked to over HTTP(S): the Linux
// program, or the Windows Vellora.exe under Wine (see program_under_test.h).
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "api/build_constants.h"
#include "api/routes/home_page.h"
#include "base/json.h"
#include "child_process.h"
#include "loopback_port.h"
#include "program_under_test.h"
#include "support/http_checks.h"
#include "support/temp_dir.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;

// Other origins in these tests are built by appending to this one, so it must stay a bare scheme
// and host with no port or trailing slash.
const std::string kAllowed = "https://app." + std::string(PLATFORM_WEB_DOMAIN);
const std::string kKey = "e2e-cle-9";

const ProgramUnderTest& under_test() { return program_under_test(); }

// A program folder with a copy of the binary and a data folder whose settings
// name 127.0.0.1 and a port: one reserved for the program while the folder
// lives, or `taken_port`, which the test holds itself.
class ProgramFolder {
public:
    explicit ProgramFolder(Json settings = Json::object(), int taken_port = 0)
        : root_("vellora-e2e-http"), data_(under_test().data_folder(root_.path() / "programdata")) {
        port_ = taken_port != 0 ? taken_port : reserve_port(reservation_);
        fs::create_directories(program());
        fs::copy_file(under_test().binary(), program() / under_test().file_name());
        settings["host"] = "127.0.0.1";
        settings["port"] = port_;
        fs::remove_all(data_);
        fs::create_directories(data_);
        write_file(data_ / "printer_config.json", settings.dump(4));
    }

    fs::path program() const { return root_.path() / "program"; }
    int port() const { return port_; }
    // What the program wrote; a Windows program writes CR LF line ends.
    std::string console() const {
        // Reads the same console.log that start() hands to the child process. Dropping the
        // carriage returns lets one expected text with plain line feeds match on both platforms.
        std::string text = read_file(root_.path() / "console.log");
        std::erase(text, '\r');
        return text;
    }
    // Joins the files in whatever order the directory yields them, so search the result for text
    // within one entry and not for the order of entries. The iterator throws if the logs folder
    // does not exist, so call this only once the program has logged something.
    std::string log_text() const {
        std::string all;
        for (const auto& e : fs::directory_iterator(data_ / "logs")) all += read_file(e.path());
        return all;
    }

    // The environment sends the program's data, local and temp folders below root_, which keeps it
    // away from the machine's real settings. The caller owns the process and should declare it
    // after the folder, so that it is destroyed before the directory it writes to.
    std::unique_ptr<ChildProcess> start() const {
        return std::make_unique<ChildProcess>(
            under_test().command(program() / under_test().file_name()),
            under_test().environment({{"PROGRAMDATA", (root_.path() / "programdata").string()},
                                      {"LOCALAPPDATA", (root_.path() / "local").string()},
                                      {"TEMP", (root_.path() / "temp").string()}}),
            (root_.path() / "console.log").string());
    }

    // Each call builds a new client, so no connection or option carries over from one request to
    // the next. The timeouts are in seconds.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(2);
        c.set_read_timeout(10);
        return c;
    }

    // Polls because the program needs time to start listening. A refused connection gives an empty
    // result, which counts as not ready yet, hence the test of r before its status. It speaks
    // plain HTTP without a key, so it cannot be used for a program serving TLS.
    bool answers_health() const {
        return wait_until(std::chrono::seconds(60), [&] {
            auto r = client().Get("/health");
            return r && r->status == 200;
        });
    }

private:
    TempDir root_;
    std::unique_ptr<tools::ReservedLoopbackPort> reservation_;
    int port_ = 0;
    fs::path data_;
};

// One program with an API key serves every plain-HTTP case.
class HttpProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ProgramFolder(Json{{"api_key", kKey}});
        fs::create_directories(folder_->program() / "static");
        write_file(folder_->program() / "static" / "index.html", "ancienne page");
        write_file(folder_->program() / "static" / "menu.txt", "Carte du jour");
        process_ = folder_->start().release();
        ASSERT_TRUE(folder_->answers_health()) << folder_->console();
    }
    // A set-up that threw leaves nothing to talk to: fail each test, no crash.
    void SetUp() override { ASSERT_TRUE(folder_ && process_) << "the suite's set-up failed (see above)"; }
    static void TearDownTestSuite() {
        delete process_;
        delete folder_;
    }
    static httplib::Client client() { return folder_->client(); }

    // Shared by all cases of the suite, so a test must leave the program and its files as it found
    // them.
    static ProgramFolder* folder_;
    static ChildProcess* process_;
};

ProgramFolder* HttpProgram::folder_ = nullptr;
ChildProcess* HttpProgram::process_ = nullptr;

TEST_F(HttpProgram, PrivateNetworkPreflightNeedsNoKey) {
    // The unknown path shows that the preflight is answered before both the key check and the path
    // lookup.
    for (const char* path : {"/print", "/no-such-path"}) {
        auto res = client().Options(path, {{"Origin", kAllowed}, {"Access-Control-Request-Private-Network", "true"}});
        ASSERT_TRUE(res);
        SCOPED_TRACE(path);
        expect_private_network_preflight_answer(*res, kAllowed);
    }
}

TEST_F(HttpProgram, KeyDecidesBetween401And404) {
    struct Case {
        const char* path;
        const char* key;
        int status;
    };
    for (const Case& c : {Case{"/health", nullptr, 200}, Case{"/", nullptr, 200}, Case{"/printers", "mauvaise", 401},
                          Case{"/no-such-path", nullptr, 401}, Case{"/no-such-path", kKey.c_str(), 404},
                          Case{"/static/menu.txt", nullptr, 401}}) {
        httplib::Headers headers;
        if (c.key) headers.emplace("X-API-Key", c.key);
        auto res = client().Get(c.path, headers);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        if (c.status == 401) {
            EXPECT_EQ(Json::parse(res->body),
                      (Json{{"status", "error"}, {"message", "Clé API invalide ou manquante"}}));
        }
    }
}

TEST_F(HttpProgram, CorsForAllowedOriginsOnlyEachHeaderOnce) {
    // No key is sent, so /no-such-path answers 401 here; the CORS headers must be present on
    // refusals as well as on successes.
    for (const char* path : {"/health", "/no-such-path"}) {
        auto res = client().Get(path, {{"Origin", kAllowed}});
        ASSERT_TRUE(res);
        expect_once(*res, "Access-Control-Allow-Origin", kAllowed);
        expect_once(*res, "Access-Control-Allow-Credentials", "true");
        expect_once(*res, "Access-Control-Allow-Private-Network", "true");
        expect_once(*res, "Vary", "Origin");
    }
    // The last two begin with the full allowed origin, so a prefix comparison would wrongly accept
    // them. The request itself is still served with 200; only the CORS headers are withheld.
    for (const std::string& origin : {std::string("https://evil.test"), kAllowed + ":8443", kAllowed + ".evil.test"}) {
        auto res = client().Get("/health", {{"Origin", origin}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_FALSE(has_cors_header(*res)) << origin;
    }
}

TEST_F(HttpProgram, HeadOptionsAndHealth) {
    auto head = client().Head("/health");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());

    // With no Origin or private network header this is an ordinary OPTIONS request, answered with
    // the methods of the path.
    auto options = client().Options("/health", {{"X-API-Key", kKey}});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->status, 200);
    EXPECT_EQ(options->get_header_value("Allow"), "GET, HEAD, OPTIONS");

    auto health = client().Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->get_header_value("Content-Type"), "application/json");
    const Json body = Json::parse(health->body);
    EXPECT_EQ(body["status"], "ok");
    // Null because the settings of this suite name no printer.
    EXPECT_TRUE(body["default_printer"].is_null());
    EXPECT_EQ(body["default_encoding"], "ascii");
}

TEST_F(HttpProgram, HomePageIsRewrittenAtStartAndServed) {
    EXPECT_EQ(read_file(folder_->program() / "static" / "index.html"), home_page_html());
    auto res = client().Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res->body, home_page_html());
}

TEST_F(HttpProgram, StaticFilesAndNothingOutsideTheirFolder) {
    auto menu = client().Get("/static/menu.txt", {{"X-API-Key", kKey}});
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->status, 200);
    EXPECT_EQ(menu->body, "Carte du jour");
    const std::string exe = under_test().file_name();
    for (const std::string& path :
         {"/static/../" + exe, "/static/%2e%2e/" + exe, std::string("/static/..%2f..%2fprogram")}) {
        httplib::Client c = client();
        c.set_url_encode(false);
        auto res = c.Get(path.c_str(), {{"X-API-Key", kKey}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << path;
    }
}

TEST_F(HttpProgram, StartedByHandOnWindowsPrintsTheFixedBanner) {
    if (!under_test().under_wine()) GTEST_SKIP() << "the console banner is the Windows console mode's";
    // Fixed text: port 5789 and plain HTTP whatever the settings say (here another port).
    EXPECT_NE(folder_->console().find("[Vellora] Demarrage en mode console...\n"
                                      "[Vellora] API disponible sur http://localhost:5789\n"
                                      "[Vellora] Appuyez sur Ctrl+C pour arreter.\n\n"),
              std::string::npos)
        << folder_->console();
}

TEST_F(HttpProgram, LogsTheAddressItListensOn) {
    EXPECT_NE(folder_->log_text().find("Serveur à l'écoute sur http://127.0.0.1:" + std::to_string(folder_->port())),
              std::string::npos)
        << folder_->log_text();
}

// Creates a certificate for printer.<LOOPBACK_HOST_NAME>, localhost and
// 127.0.0.1 with mkcert, its authority in a temp CAROOT.
void make_certificate(const fs::path& caroot, const fs::path& folder, bool with_key = true) {
    fs::create_directories(caroot);
    const std::string key = (folder / "key.pem").string();
    // CAROOT makes mkcert create its authority in the given folder, where the TLS test then picks
    // up rootCA.pem.
    const int status = run_program({"mkcert", "-cert-file", (folder / "cert.pem").string(), "-key-file", key,
                                    "printer." + std::string(LOOPBACK_HOST_NAME), "localhost", "127.0.0.1"},
                                   {{"CAROOT", caroot.string()}, {"TRUST_STORES", "none"}});
    // A fatal assertion needs a function returning void, and it leaves only this function, not the
    // calling test.
    ASSERT_EQ(status, 0) << "mkcert failed";
    // mkcert writes both files, so the case without a key is made by deleting it afterwards.
    if (!with_key) fs::remove(key);
}

TEST(HttpsProgram, ServesTlsWithTheProgramFolderPair) {
    ProgramFolder folder;
    TempDir caroot("vellora-caroot");
    make_certificate(caroot.path(), folder.program());
    auto process = folder.start();

    httplib::SSLClient tls("127.0.0.1", folder.port());
    tls.set_ca_cert_path((caroot.path() / "rootCA.pem").string().c_str());
    tls.enable_server_certificate_verification(true);
    tls.set_connection_timeout(2);
    ASSERT_TRUE(wait_until(std::chrono::seconds(60), [&] {
        auto r = tls.Get("/health");
        return r && r->status == 200;
    })) << folder.console();
    auto res = tls.Get("/health", {{"Origin", kAllowed}});
    ASSERT_TRUE(res);
    EXPECT_EQ(Json::parse(res->body)["status"], "ok");
    expect_once(*res, "Access-Control-Allow-Origin", kAllowed);

    auto plain = folder.client().Get("/health");
    // Either no answer or a status other than 200 is accepted; only a successful plain answer
    // fails the test.
    EXPECT_FALSE(plain && plain->status == 200) << "plain HTTP answered on the TLS port";
    EXPECT_NE(folder.log_text().find("Serveur à l'écoute sur https://127.0.0.1:"), std::string::npos);
}

TEST(HttpsProgram, CertificateWithoutItsKeyMeansPlainHttp) {
    ProgramFolder folder;
    TempDir caroot("vellora-caroot");
    make_certificate(caroot.path(), folder.program(), false);
    auto process = folder.start();
    EXPECT_TRUE(folder.answers_health()) << folder.console();
}

TEST(ProgramStart, PortInUseEndsWithOneCriticalEntry) {
    // A listening socket, without reuse options, holds the program's port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ProgramFolder folder(Json::object(), ntohs(address.sin_port));

    auto process = folder.start();
    const fs::path error_log = folder.program() / "logs" / "service_error.log";
    if (under_test().under_wine()) {
        // On Windows the console mode goes to its idle wait after a failed start.
        EXPECT_TRUE(wait_until(std::chrono::seconds(60), [&] {
            return fs::exists(error_log) && read_file(error_log).find("\nTrace") != std::string::npos;
        })) << folder.console();
        EXPECT_TRUE(process->running()) << "the console mode ended after a failed start";
    } else {
        EXPECT_TRUE(wait_until(std::chrono::seconds(20), [&] { return !process->running(); }))
            << "the program kept running without its port";
    }
    ::close(fd);
    const std::string log = read_file(error_log);
    const std::regex entry(
        "\n\\[[-0-9: ]{19}\\] Erreur critique du serveur web \\(cpp-httplib\\) : "
        "impossible d'écouter sur 127\\.0\\.0\\.1:" +
        std::to_string(folder.port()) + " \\(adresse déjà utilisée\\)\nTrace[^\n]*\n(  [^\n]*\n)+");
    EXPECT_TRUE(std::regex_match(log, entry)) << log;
    EXPECT_EQ(folder.console().find("Erreur critique"), std::string::npos) << "the failure went to the console";
}

}  // namespace
}  // namespace vellora::testing
