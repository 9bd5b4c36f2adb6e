// The network and Bluetooth routes served over HTTP in this process: TCP jobs
// go to a fake printer on 127.0.0.1, COM jobs through a socat pty pair, and
// Bluetooth without an adapter through the system's own stack.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "base/json.h"
#include "device/printer_status.h"
#include "escpos/byte_hex.h"
#include "escpos/escpos_commands.h"
#include "escpos/text_encoding.h"
#include "fake_printer_server.h"
#include "loopback_port.h"
#include "platform/fake/bluetooth_fake.h"
#include "platform/fake/serial_port_fake.h"
#include "platform/serial_port.h"
#include "receipt/receipt_composer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "test_server.h"

// POSIX leaves the declaration of this variable to the program. It stands outside the namespaces
// so that it names the C library's own, which SocatPair passes on so that socat runs with this
// process's environment.
extern char** environ;

namespace vellora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::LogCapture;
using testing::SettingGuard;
using testing::TempDir;
using testing::TestServer;
using tools::FakePrinterServer;

// The accents make the receipt depend on the printer encoding, and the figures agree: 2 x 1500
// gives the total of 3000. The tests compose their expected bytes from this same value.
const Json RECEIPT = {{"header", {{"business_name", "Café du Port"}}},
                      {"items", {{{"name", "Crème brûlée"}, {"quantity", 2}, {"price", 1500}}}},
                      {"footer", {{"total", 3000}}}};

// Gives each test an application and an HTTP server of its own, working in a temporary folder.
// Fake serial ports or Bluetooth stacks are put in place inside the tests and take effect because
// the server runs in this process.
class DeviceRoutes : public ::testing::Test {
protected:
    DeviceRoutes() : app_(testing::app_in(dir_.path())), server_(app_) {}

    // A client is made for each request. Its 40 s read time-out leaves room for a route that waits
    // out a 10 s Bluetooth time-out. When no answer comes at all the Result is empty, which is why
    // callers assert it before reading the status or body.
    httplib::Result post(const std::string& path, const std::string& body,
                         const std::string& content_type = "application/json") {
        auto client = server_.client();
        client.set_read_timeout(40);
        return client.Post(path, body, content_type);
    }
    httplib::Result get(const std::string& path) {
        auto client = server_.client();
        client.set_read_timeout(40);
        return client.Get(path);
    }

    // The order matters: the application is built in the folder and the server on the application,
    // and destruction runs backwards, so the server goes before the application it uses and the
    // folder goes last.
    TempDir dir_;
    Application app_;
    TestServer server_;
};

Json body_of(const httplib::Result& result) { return Json::parse(result->body); }

// ---- Network ----

TEST_F(DeviceRoutes, NetworkPrintSendsRawTextAloneAndReceiptsComposedForTheNamedWidth) {
    FakePrinterServer printer;
    const int port = printer.port();

    auto raw = post("/network/print",
                    Json{{"ip", "127.0.0.1"}, {"port", port}, {"type", "raw"}, {"text", "Café crème\n"}}.dump());
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->status, 200);
    EXPECT_EQ(body_of(raw), (Json{{"status", "success"},
                                  {"message", "Impression TCP OK vers 127.0.0.1:" + std::to_string(port)},
                                  {"ip", "127.0.0.1"},
                                  {"tcp_port", port}}));

    auto receipt = post("/network/print", Json{{"ip", "127.0.0.1"},
                                               {"port", port},
                                               {"data", RECEIPT},
                                               {"receipt_type", "hotel"},
                                               {"printer_width", "80mm"}}
                                              .dump());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->status, 200);

    // An HTTP answer does not tell when the fake printer has recorded the job, so the list is read
    // only once both are in. The raw text is the first job, the receipt the second.
    ASSERT_TRUE(printer.wait_for_jobs(2, 5s));
    const auto jobs = printer.jobs();
    // The raw text goes out with nothing before or after it, no initialisation and no cut, and
    // takes one byte per letter: é becomes 82 and è becomes 8A, where UTF-8 would need two bytes
    // for each.
    EXPECT_EQ(testing::hex(jobs[0]), testing::hex("Caf\x82 cr\x8Ame\n"));
    // The expected bytes come from the composer itself, so what is pinned here is the arguments
    // the route passes: the type and width of the request, the encoding, and a last argument built
    // from the ip.
    EXPECT_EQ(testing::hex(jobs[1]),
              testing::hex(format_receipt(RECEIPT, "hotel", "80mm", "ascii", "network_127.0.0.1")));
}

// The request's "profile" names the printer: an Epson gets table 19 for code
// page 858 (14 is Greek there), an Epson TM-T88 42 columns.
TEST_F(DeviceRoutes, NetworkPrintFollowsTheRequestsProfile) {
    FakePrinterServer printer;
    for (const char* profile : {"EPSON", "epson-42"}) {
        auto receipt = post("/network/print", Json{{"ip", "127.0.0.1"},
                                                   {"port", printer.port()},
                                                   {"data", RECEIPT},
                                                   {"printer_width", "80mm"},
                                                   {"profile", profile}}
                                                  .dump());
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->status, 200) << receipt->body;
    }
    ASSERT_TRUE(printer.wait_for_jobs(2, 5s));
    const auto jobs = printer.jobs();
    EXPECT_TRUE(
        jobs[0].starts_with("\x1b@\x1bt\x13\x1b"
                            "d\x01\x1bt\x13"))
        << testing::hex(jobs[0]);
    EXPECT_NE(jobs[0].find(std::string(48, '-')), std::string::npos);
    EXPECT_EQ(jobs[1].find(std::string(43, '-')), std::string::npos);
    EXPECT_NE(jobs[1].find(std::string(42, '-')), std::string::npos);
}

// QR codes, barcodes and drawer pulses reach a network printer as the command
// reference writes them; with the request's "render": "image", a QR code
// arrives as a GS v 0 picture instead.
TEST_F(DeviceRoutes, NetworkPrinterReceivesCodeAndDrawerCommands) {
    FakePrinterServer printer;
    const std::pair<Json, std::string> cases[] = {
        {{{"type", "qr"}, {"data", "ABC"}},
         "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 31 "
         "1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
        {{{"type", "barcode"}, {"format", "code128"}, {"data", "AB"}},
         "1D 68 50 1D 77 03 1D 48 02 1D 6B 49 04 7B 42 41 42"},
        {{{"type", "barcode"}, {"format", "ean13"}, {"data", "400638133393"}, {"hri", "none"}},
         "1D 68 50 1D 77 03 1D 48 00 1D 6B 43 0D 34 30 30 36 33 38 31 33 33 33 39 33 31"},
        {{{"type", "barcode"}, {"format", "ean8"}, {"data", "96385074"}, {"height", 40}},
         "1D 68 28 1D 77 03 1D 48 02 1D 6B 44 08 39 36 33 38 35 30 37 34"},
        {{{"type", "barcode"}, {"format", "upca"}, {"data", "03600029145"}, {"width", 2}},
         "1D 68 50 1D 77 02 1D 48 02 1D 6B 41 0C 30 33 36 30 30 30 32 39 31 34 35 32"},
        {{{"type", "barcode"}, {"format", "code39"}, {"data", "A-1"}, {"hri", "above"}},
         "1D 68 50 1D 77 03 1D 48 01 1D 6B 45 03 41 2D 31"},
        {{{"type", "barcode"}, {"format", "itf"}, {"data", "12"}}, "1D 68 50 1D 77 03 1D 48 02 1D 6B 46 02 31 32"},
        {{{"type", "drawer"}}, "1B 70 00 32 FA"},
        {{{"type", "drawer"}, {"pin", 5}}, "1B 70 01 32 FA"},
    };
    const auto send = [&](const Json& section, const Json& render) {
        Json body = {{"ip", "127.0.0.1"}, {"port", printer.port()}, {"data", {{"sections", {section}}}}};
        if (!render.is_null()) body["render"] = render;
        const auto answer = post("/network/print", body.dump());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << answer->body;
    };
    for (const auto& [section, command] : cases) send(section, nullptr);
    send(cases[0].first, "image");
    ASSERT_TRUE(printer.wait_for_jobs(std::size(cases) + 1, 5s));
    const auto jobs = printer.jobs();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NE(testing::hex(jobs[i]).find(cases[i].second), std::string::npos) << cases[i].first.dump();
    const std::string image = testing::hex(jobs.back());
    EXPECT_NE(image.find("1B 61 01 1D 76 30 00 16 00 AE 00"), std::string::npos);  // 174 x 174 dots
    EXPECT_EQ(image.find("1D 28 6B"), std::string::npos);
}

// The fixed network test ticket, as the printer at ip:port receives it.
Bytes network_test_ticket(const std::string& ip, int port) {
    // The text has no accents, so it needs no encoding step and can be joined to the commands as
    // it is.
    return get_robust_init_command() + "=== TEST RESEAU ===\nIP: " + ip + ":" + std::to_string(port) +
           "\nCafe francais\nHotel de luxe\n15,50 EUR\n==================\n" + get_robust_cut_command();
}

TEST_F(DeviceRoutes, NetworkTestSendsTheFixedTicketToTheQueryPort) {
    FakePrinterServer printer;
    const int port = printer.port();
    auto result = get("/network/test/127.0.0.1?port=" + std::to_string(port));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(body_of(result), (Json{{"status", "success"},
                                     {"message", "Test TCP envoye a 127.0.0.1:" + std::to_string(port)},
                                     {"ip", "127.0.0.1"},
                                     {"tcp_port", port}}));
    ASSERT_TRUE(printer.wait_for_jobs(1, 5s));
    EXPECT_EQ(testing::hex(printer.jobs()[0]), testing::hex(network_test_ticket("127.0.0.1", port)));
}

// Port 9100 on 127.0.0.1 may be a real printer's: the fake printer takes 9100
// on a loopback address of its own, picked at random so parallel runs differ.
TEST_F(DeviceRoutes, NetworkTestPortThatIsNoWholeNumberMeans9100) {
    std::unique_ptr<FakePrinterServer> printer;
    std::string ip;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> byte(2, 254);
    for (int attempt = 0; attempt < 20 && !printer; ++attempt) {
        ip = "127." + std::to_string(byte(random)) + "." + std::to_string(byte(random)) + "." +
             std::to_string(byte(random));
        try {
            printer = std::make_unique<FakePrinterServer>(9100, std::nullopt, ip);
        } catch (const std::runtime_error&) {
        }
    }
    ASSERT_TRUE(printer) << "port 9100 is taken on every loopback address tried (a listener on 0.0.0.0:9100?)";

    for (const char* query : {"?port=abc", ""}) {
        SCOPED_TRACE(query);
        auto result = get("/network/test/" + ip + query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(body_of(result), (Json{{"status", "success"},
                                         {"message", "Test TCP envoye a " + ip + ":9100"},
                                         {"ip", ip},
                                         {"tcp_port", 9100}}));
    }
    ASSERT_TRUE(printer->wait_for_jobs(2, 5s));
    for (const std::string& job : printer->jobs())
        EXPECT_EQ(testing::hex(job), testing::hex(network_test_ticket(ip, 9100)));
}

TEST_F(DeviceRoutes, NetworkStatusAndConfirmedDeliveryReadThePrinterAfterTheWholeJob) {
    FakePrinterServer printer;
    const std::string target = "127.0.0.1:" + std::to_string(printer.port());
    const Json online = {
        {"status", "success"},  {"online", true},          {"paper", "ok"},       {"cover_open", false},
        {"drawer_open", false}, {"errors", Json::array()}, {"source", "printer"}, {"message", "Imprimante prête"}};
    const Json paper_out = {
        {"status", "success"},  {"online", false},
        {"paper", "out"},       {"cover_open", false},
        {"drawer_open", false}, {"errors", {"imprimante hors ligne", "papier épuisé"}},
        {"source", "printer"},  {"message", "Imprimante en défaut: imprimante hors ligne, papier épuisé"}};
    auto status = get("/network/status/127.0.0.1?port=" + std::to_string(printer.port()));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 200);
    EXPECT_EQ(body_of(status).dump(), online.dump());

    const Json job = {{"ip", "127.0.0.1"}, {"port", printer.port()}, {"type", "raw"}, {"text", "Commande 12"}};
    Json confirmed = job;
    confirmed["confirm_delivery"] = true;
    auto printed = post("/network/print", confirmed.dump());
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->status, 200);
    EXPECT_EQ(body_of(printed)["delivery"].dump(),
              Json({{"state", "printed"},
                    {"reason", "travail reçu, l'imprimante ne signale aucun défaut"},
                    {"status", online}})
                  .dump());

    printer.set_state(tools::ScriptedState::paper_out);
    auto failed = post("/network/print", confirmed.dump());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(body_of(failed).dump(),
              Json({{"status", "error"},
                    {"message", "Echec impression TCP vers " + target},
                    {"delivery",
                     {{"state", "failed"}, {"reason", "imprimante hors ligne, papier épuisé"}, {"status", paper_out}}}})
                  .dump());
    // Without the member nothing is asked and the answer is what it always was.
    auto plain = post("/network/print", job.dump());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(body_of(plain).dump(), Json({{"status", "success"},
                                           {"message", "Impression TCP OK vers " + target},
                                           {"ip", "127.0.0.1"},
                                           {"tcp_port", printer.port()}})
                                         .dump());

    // The status requests follow the job's last byte, never come between its bytes.
    std::string requests;
    for (int n = 1; n <= 4; ++n) requests += realtime_status_request(n);
    ASSERT_TRUE(printer.wait_for_jobs(3, 5s));
    EXPECT_EQ(testing::hex(printer.jobs()[0]), testing::hex("Commande 12" + requests));
    EXPECT_EQ(testing::hex(printer.jobs()[1]), testing::hex("Commande 12" + requests));
    EXPECT_EQ(printer.jobs()[2], "Commande 12");

    // Silent: unknown, not offline; refused: offline.
    printer.set_state(tools::ScriptedState::silent);
    auto silent = get("/network/status/127.0.0.1?port=" + std::to_string(printer.port()));
    ASSERT_TRUE(silent);
    EXPECT_EQ(body_of(silent)["online"], nullptr);
    EXPECT_EQ(body_of(silent)["message"], "L'imprimante ne répond pas aux demandes d'état");
    const tools::ReservedLoopbackPort refusing;
    auto refused = get("/network/status/127.0.0.1?port=" + std::to_string(refusing.port()));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 200);
    EXPECT_EQ(body_of(refused)["online"], false);
    EXPECT_EQ(body_of(refused)["errors"], Json::array({"imprimante hors ligne"}));
}

// ---- Bluetooth over COM: a socat pty pair ----

class SocatPair {
public:
    // Starts socat to join two pseudo-terminals, whose names it links into `folder`; bytes written
    // to one come out of the other. The links appear some time after the start, so the constructor
    // waits up to 5 s (100 x 50 ms) for both before opening the printer side. If socat cannot be
    // started it waits that long in vain, and ready() then returns false.
    explicit SocatPair(const fs::path& folder) : com_(folder / "com"), printer_(folder / "printer") {
        // Without raw the terminal layer would alter the bytes, for instance by turning LF into CR
        // LF, and with echo on they would also be sent back to the writer.
        const std::string a = "pty,raw,echo=0,link=" + com_.string();
        const std::string b = "pty,raw,echo=0,link=" + printer_.string();
        char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str()),
                        nullptr};
        if (posix_spawnp(&pid_, "socat", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        for (int i = 0; i < 100 && !(fs::exists(com_) && fs::exists(printer_)); ++i) std::this_thread::sleep_for(50ms);
        // O_NOCTTY keeps the terminal from becoming this process's controlling one, and O_NONBLOCK
        // keeps open and read from waiting.
        reader_ = ::open(printer_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    }
    ~SocatPair() {
        if (reader_ >= 0) ::close(reader_);
        // The guard matters: kill with -1 would signal every process this user may signal. The
        // wait afterwards collects the child, so no zombie is left behind.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return pid_ > 0 && reader_ >= 0; }
    const fs::path& com() const { return com_; }

    // What the printer side received, once `count` bytes are there or after 5 s.
    std::string read(std::size_t count) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{reader_, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(reader_, buffer, sizeof buffer);
            // A read that fails or finds nothing is not an end: the loop goes on until the
            // deadline. The result can be shorter than `count`, and also longer, since a read
            // takes what is there.
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    platform::PseudoTerminalPortsForTests ptys_allowed_;
    fs::path com_;
    fs::path printer_;
    pid_t pid_ = -1;
    int reader_ = -1;
};

TEST_F(DeviceRoutes, BluetoothPrintOverComWritesTheReceiptAtTheSettingsWidth) {
    TempDir ptys;
    SocatPair pair(ptys.path());
    ASSERT_TRUE(pair.ready());
    // The request names no width, so the setting decides; the guard holds it at 80mm for this
    // test.
    SettingGuard width("default_printer_width", "80mm");

    const std::string port = pair.com().string();
    auto result = post("/bluetooth/print", Json{{"connection", "COM"}, {"port", port}, {"data", RECEIPT}}.dump());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(body_of(result), (Json{{"status", "success"},
                                     {"message", "Impression Bluetooth OK vers " + port},
                                     {"connection", "com"},
                                     {"target", port}}));
    const Bytes expected = format_receipt(RECEIPT, "standard", "80mm", "ascii");
    EXPECT_EQ(testing::hex(pair.read(expected.size())), testing::hex(expected));
}

TEST_F(DeviceRoutes, BluetoothTestComPrintsTheTicketOrNamesThePort) {
    TempDir ptys;
    SocatPair pair(ptys.path());
    ASSERT_TRUE(pair.ready());
    const std::string port = pair.com().string();  // absolute: the rest of the path keeps its slash

    // With a port such as /tmp/x/com the address has two slashes in a row, and the second belongs
    // to the port name. A route that merged them would look for tmp/x/com under the working
    // directory.
    auto result = get("/bluetooth/test-com/" + port);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(body_of(result),
              (Json{{"status", "success"}, {"message", "Test BT COM OK sur " + port}, {"port", port}}));
    EXPECT_THAT(pair.read(200), HasSubstr("Imprimante: " + port + "\nConnexion: COM\n"));

    auto missing = get("/bluetooth/test-com/COM3");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 500);
    EXPECT_EQ(body_of(missing), (Json{{"status", "error"}, {"message", "Echec test BT sur COM3"}}));
}

TEST_F(DeviceRoutes, BluetoothComRoutesOpenNothingButTerminals) {
    TempDir dir;
    const fs::path file = dir.path() / "not-a-port";
    testing::write_file(file, "unchanged");
    LogCapture log;
    auto printed = post("/bluetooth/print", Json{{"port", file.string()}, {"data", RECEIPT}}.dump());
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->status, 500);
    EXPECT_EQ(body_of(printed),
              (Json{{"status", "error"}, {"message", "Echec impression Bluetooth vers " + file.string()}}));
    EXPECT_EQ(log.count_containing("Erreur impression port COM " + file.string() + ": ouverture de " + file.string() +
                                   ": ce n'est pas un port série"),
              1);
    auto tested = get("/bluetooth/test-com//dev/null");
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->status, 500);
    EXPECT_EQ(testing::read_file(file), "unchanged");
}

TEST_F(DeviceRoutes, BluetoothPortsListsEveryPortAndTheBluetoothOnes) {
    platform::FakeSerialPorts ports;
    platform::ScopedSerialPortsOverride use(ports);
    ports.add_port({"COM1", "USB-SERIAL CH340", "USB VID:PID=1A86:7523"});
    // BTHENUM is the Windows enumerator for Bluetooth devices; this port must appear in both
    // lists, COM1 in the full one only.
    ports.add_port({"COM5", "Lien série sur Bluetooth standard (COM5)", "BTHENUM\\{0001}"});

    auto result = get("/bluetooth/ports");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const Json com5 = {{"port", "COM5"},
                       {"name", "Lien série sur Bluetooth standard (COM5)"},
                       {"hwid", "BTHENUM\\{0001}"},
                       {"is_bluetooth", true},
                       {"type", "bluetooth_com"}};
    const Json com1 = {{"port", "COM1"},
                       {"name", "USB-SERIAL CH340"},
                       {"hwid", "USB VID:PID=1A86:7523"},
                       {"is_bluetooth", false},
                       {"type", "serial_com"}};
    EXPECT_EQ(body_of(result), (Json{{"status", "success"},
                                     {"bluetooth_ports", {com5}},
                                     {"all_ports", {com1, com5}},
                                     {"count_bluetooth", 1},
                                     {"count_total", 2},
                                     {"note", "Appairez d'abord l'imprimante BT dans les parametres Windows"}}));
}

// ---- Bluetooth scan and sockets ----

TEST_F(DeviceRoutes, BluetoothDiscoverClampsTheDurationAndListsPrinters) {
    platform::FakeBluetoothStack stack;
    platform::ScopedBluetoothStackOverride use(stack);
    stack.inquiry_result.devices = {{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, "P58", 0x040680},
                                    {{0x00, 0x11, 0x22, 0x33, 0x44, 0x66}, "", 0x5A020C}};
    const std::pair<const char*, int> cases[] = {
        {"", 8},
        {"?duration=1", 3},
        {"?duration=120", 30},
        {"?duration=abc", 8},
        {"?duration=-5", 3},
        {"?duration=12", 12},
        {"?duration=99999999999999999999", 30},
    };
    for (const auto& [query, seconds] : cases) {
        SCOPED_TRACE(query);
        auto result = get(std::string("/bluetooth/discover") + query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        const Json body = body_of(result);
        EXPECT_EQ(body["scan_duration"], seconds);
        EXPECT_EQ(stack.inquiries().back(), std::chrono::seconds(seconds));
    }
    const Json body = body_of(get("/bluetooth/discover"));
    EXPECT_EQ(body["status"], "success");
    EXPECT_EQ(body["count"], 2);
    ASSERT_EQ(body["devices"].size(), 2u);
    EXPECT_EQ(body["devices"][1]["name"], "Inconnu");
    ASSERT_EQ(body["printers"].size(), 1u);
    EXPECT_EQ(body["printers"][0]["address"], "00:11:22:33:44:55");
}

TEST_F(DeviceRoutes, BluetoothSocketPrintAndTestGoToTheChannelAsked) {
    platform::FakeBluetoothStack stack;
    platform::ScopedBluetoothStackOverride use(stack);

    auto print = post("/bluetooth/print", Json{{"connection", "Socket"},
                                               {"address", "00:11:22:33:44:55"},
                                               {"rfcomm_port", 5},
                                               {"type", "raw"},
                                               {"text", "Addition réglée"}}
                                              .dump());
    ASSERT_TRUE(print);
    EXPECT_EQ(print->status, 200);
    EXPECT_EQ(body_of(print), (Json{{"status", "success"},
                                    {"message", "Impression Bluetooth OK vers 00:11:22:33:44:55"},
                                    {"connection", "socket"},
                                    {"target", "00:11:22:33:44:55"}}));

    const std::pair<const char*, int> channels[] = {{"?rfcomm_port=3", 3}, {"?rfcomm_port=abc", 1}, {"", 1}};
    for (const auto& [query, channel] : channels) {
        SCOPED_TRACE(query);
        auto test = get(std::string("/bluetooth/test-socket/00:11:22:33:44:55") + query);
        ASSERT_TRUE(test);
        EXPECT_EQ(test->status, 200);
        EXPECT_EQ(body_of(test), (Json{{"status", "success"},
                                       {"message", "Test BT socket OK vers 00:11:22:33:44:55"},
                                       {"address", "00:11:22:33:44:55"},
                                       {"rfcomm_port", channel}}));
    }

    const auto sends = stack.sends();
    ASSERT_EQ(sends.size(), 4u);
    EXPECT_EQ(sends[0].channel, 5);
    EXPECT_EQ(testing::hex(sends[0].data), testing::hex("Addition r\x82gl\x82"
                                                        "e"));
    EXPECT_EQ(sends[1].channel, 3);
    EXPECT_EQ(sends[2].channel, 1);
    EXPECT_THAT(sends[1].data, HasSubstr("Connexion: SOCKET\n"));
}

std::size_t open_descriptors() {
    // Listing the folder opens a descriptor of its own, which is counted too. As each count
    // includes it, comparisons between counts still hold.
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The server closes its side of a finished connection a moment after the
// client does: wait for the count to stop changing.
std::size_t settled_descriptors() {
    std::size_t n = open_descriptors();
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(50ms);
        const std::size_t next = open_descriptors();
        if (next == n) break;
        n = next;
    }
    return n;
}

// Waits, up to 2 s, for the count to come back to `before` or below.
std::size_t descriptors_back_to(std::size_t before) {
    std::size_t n = open_descriptors();
    // Unlike settled_descriptors this waits for a target, so a slow close is not mistaken for a
    // leak. A real leak runs out the 2 s, and the count returned shows how many are left over.
    for (int i = 0; i < 40 && n > before; ++i) {
        std::this_thread::sleep_for(50ms);
        n = open_descriptors();
    }
    return n;
}

// The system's own stack. On a machine without Bluetooth this is the
// no-adapter path; with an adapter nobody answers at this address and the
// socket gives up after its 10 s time-out.
TEST_F(DeviceRoutes, WithoutBluetoothTheScanIs503AndSocketPrintingFailsLeavingNothingOpen) {
    auto scan = get("/bluetooth/discover?duration=3");
    ASSERT_TRUE(scan);
    const Json answer = body_of(scan);
    if (scan->status == 200) GTEST_SKIP() << "this machine has a Bluetooth adapter";
    EXPECT_EQ(scan->status, 503);
    EXPECT_EQ(answer["status"], "error");
    EXPECT_THAT(answer["message"].get<std::string>(), HasSubstr("Bluetooth"));
    EXPECT_FALSE(answer["install"].get<std::string>().empty());

    const std::size_t before = settled_descriptors();
    const auto start = std::chrono::steady_clock::now();
    auto print =
        post("/bluetooth/print",
             Json{{"connection", "socket"}, {"address", "00:11:22:33:44:55"}, {"type", "raw"}, {"text", "x"}}.dump());
    auto test = get("/bluetooth/test-socket/00:11:22:33:44:55");
    EXPECT_LE(std::chrono::steady_clock::now() - start, 25s);  // two 10 s time-outs at most
    ASSERT_TRUE(print);
    ASSERT_TRUE(test);
    EXPECT_EQ(print->status, 500);
    EXPECT_EQ(body_of(print),
              (Json{{"status", "error"}, {"message", "Echec impression Bluetooth vers 00:11:22:33:44:55"}}));
    EXPECT_EQ(test->status, 500);
    EXPECT_EQ(body_of(test), (Json{{"status", "error"}, {"message", "Echec test BT vers 00:11:22:33:44:55"}}));
    EXPECT_LE(descriptors_back_to(before), before);
}

// ---- Error answers of both print routes ----

const std::string UNKNOWN_PROFILE =
    "Profil d'imprimante inconnu : 'zebra' (profils valides : generic, epson, epson-42, star-escpos, star-line, "
    "star-graphic, bixolon, citizen, clone-58)";

TEST_F(DeviceRoutes, PrintRoutesAnswerEachFaultWithItsStatusAndMessage) {
    const std::string dead = "127.0.0.1";
    const tools::ReservedLoopbackPort refusing;
    const int dead_port = refusing.port();
    struct Case {
        const char* route;
        std::string body;
        int status;
        std::string message;  // exact, or a fragment when `fragment`
        bool fragment = false;
        const char* log = nullptr;  // a fragment of the ERROR line, when one is due
        const char* content_type = "application/json";
    };
    const Case cases[] = {
        {"/bluetooth/print", "connection=com&port=COM3", 400, "Aucune donnee recue", false, nullptr,
         "application/x-www-form-urlencoded"},
        {"/bluetooth/print", "{}", 400, "Aucune donnee recue"},
        {"/bluetooth/print", "null", 400, "Aucune donnee recue"},
        {"/bluetooth/print", R"({"type":"pdf"})", 400, "Type 'pdf' non supporte"},
        {"/bluetooth/print", R"({"type":"pdf","connection":"usb"})", 400, "Type 'pdf' non supporte"},
        {"/bluetooth/print", R"({"connection":"usb"})", 400, "Connexion 'usb' inconnue. Utilisez 'com' ou 'socket'"},
        {"/bluetooth/print", R"({"connection":"COM","type":"raw","text":"x"})", 400,
         "'port' requis pour connexion COM"},
        {"/bluetooth/print", R"({"connection":"com","port":"","type":"raw"})", 400, "'port' requis pour connexion COM"},
        {"/bluetooth/print", R"({"connection":"socket","address":null})", 400,
         "'address' requis pour connexion socket"},
        {"/bluetooth/print", R"({"connection":"com","port":"/nonexistent/tty0","type":"raw","text":"x"})", 500,
         "Echec impression Bluetooth vers /nonexistent/tty0"},
        // The ticket is composed before the connection is looked at.
        {"/bluetooth/print", R"({"connection":"usb","data":"oops"})", 500, "doivent être un objet JSON", true,
         "Erreur impression Bluetooth: Les données du reçu"},
        {"/bluetooth/print", R"({"connection":5})", 500, "'connection' doit etre un texte", false,
         "Erreur impression Bluetooth: 'connection' doit etre un texte"},
        {"/bluetooth/print", R"({"connection":"com",)", 500, "parse error", true, "Erreur impression Bluetooth: "},
        {"/bluetooth/print", R"([1,2])", 500, "le corps de la requete doit etre un objet JSON"},
        {"/network/print", "{}", 400, "Aucune donnee recue"},
        {"/network/print", R"({"ip":"127.0.0.1"})", 400, "Aucune donnee recue", false, nullptr, "text/plain"},
        {"/network/print", R"({"type":"raw"})", 400, "'ip' requis"},
        {"/network/print", R"({"ip":"","type":"raw"})", 400, "'ip' requis"},
        {"/network/print", R"({"ip":"127.0.0.1","type":"pdf"})", 400, "Type 'pdf' non supporte"},
        {"/network/print", R"({"ip":"127.0.0.1","port":"abc","type":"raw"})", 500, "'port' doit etre un nombre entier",
         false, "Erreur impression reseau: 'port' doit etre un nombre entier"},
        {"/network/print", R"({"ip":"127.0.0.1","data":{"currency_decimals":"x"}})", 500, "currency_decimals", true,
         "Erreur impression reseau: "},
        {"/network/print", Json{{"ip", dead}, {"port", dead_port}, {"type", "raw"}, {"text", "x"}}.dump(), 500,
         "Echec impression TCP vers 127.0.0.1:" + std::to_string(dead_port)},
        {"/network/print", "{\"ip\":", 500, "parse error", true, "Erreur impression reseau: "},
        {"/network/print", R"({"ip":"127.0.0.1","profile":"zebra"})", 400, UNKNOWN_PROFILE},
        {"/bluetooth/print", R"({"connection":"com","port":"COM9","profile":"TM-T20"})", 400,
         "Profil d'imprimante inconnu : 'TM-T20' (profils valides : generic, epson, epson-42, star-escpos, "
         "star-line, star-graphic, bixolon, citizen, clone-58)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.body);
        LogCapture log;
        auto result = post(c.route, c.body, c.content_type);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        const Json body = body_of(result);
        EXPECT_EQ(body["status"], "error");
        if (c.fragment) {
            EXPECT_THAT(body["message"].get<std::string>(), HasSubstr(c.message));
        } else {
            EXPECT_EQ(body["message"], c.message);
        }
        if (c.log) {
            EXPECT_EQ(log.count_containing(c.log), 1);
        }
    }
}

}  // namespace
}  // namespace vellora
