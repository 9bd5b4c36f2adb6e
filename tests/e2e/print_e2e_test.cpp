// The Vellora program printing through a private cupsd whose raw queues feed
// a fake network printer; and a COM port over a socat pty pair.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <ctime>
#include <regex>

#include <gtest/gtest.h>

#include "base/json.h"
#include "cups/private_cupsd.h"
#include "cups/program_under_test.h"
#include "cups/vellora_service.h"
#include "device/diagnostics.h"
#include "device/print_transports.h"
#include "device/printer_profiles.h"
#include "escpos/job_format.h"
#include "escpos/text_encoding.h"
#include "fake_printer_server.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "receipt/receipt_composer.h"

namespace vellora {
namespace {

using testing::PrivateCupsd;
using testing::VelloraService;
using tools::FakePrinterServer;

// The "Date: dd/mm/yyyy hh:mm:ss" a ticket was composed with.
std::tm ticket_time(const std::string& job) {
    std::smatch m;
    std::tm t{};
    // The six groups are day, month, year, hour, minute and second. When the job holds no such
    // text, t keeps its zeroes and the caller composes its expected ticket with a zeroed time.
    if (std::regex_search(job, m, std::regex(R"(Date: (\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d))"))) {
        t.tm_mday = std::stoi(m[1]);
        // std::tm counts months from 0 and years from 1900, so "05/03/2024" becomes tm_mon 2 and
        // tm_year 124.
        t.tm_mon = std::stoi(m[2]) - 1;
        t.tm_year = std::stoi(m[3]) - 1900;
        t.tm_hour = std::stoi(m[4]);
        t.tm_min = std::stoi(m[5]);
        t.tm_sec = std::stoi(m[6]);
    }
    return t;
}

// A driver file for the Zouk queue. Its sizes are in points of 1/72 inch: 227 points are about 80
// mm and 567 about 200 mm. PageSize, PageRegion, ImageableArea and PaperDimension repeat the same
// paper and have to change together. The cupsFilter line names "-" as its program, so raw jobs
// need no filter and reach the device as they were sent.
const char* const RECEIPT_PPD = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "RECEIPT.PPD"
*Manufacturer: "Generic"
*Product: "(Thermal)"
*ModelName: "Generic Thermal"
*ShortNickName: "Generic Thermal"
*NickName: "Generic Thermal"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/vnd.cups-raw 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: X80MMY200MM
*PageSize X80MMY200MM/80 x 200 mm: "<</PageSize[227 567]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: X80MMY200MM
*PageRegion X80MMY200MM/80 x 200 mm: "<</PageSize[227 567]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: X80MMY200MM
*ImageableArea X80MMY200MM/80 x 200 mm: "0 0 227 567"
*DefaultPaperDimension: X80MMY200MM
*PaperDimension X80MMY200MM/80 x 200 mm: "227 567"
)ppd";

// A request that got no answer gives a null Json. A body that is not JSON makes parse throw, which
// GoogleTest reports as a failure of the running test.
Json body_of(const httplib::Result& r) { return r ? Json::parse(r->body) : Json(); }

bool is_root() { return geteuid() == 0; }

// One cupsd, one fake printer and one running service are shared by the whole suite through static
// pointers. The printer's job list therefore grows from test to test, and a test has to count the
// jobs before it prints in order to find its own. The printer ids used in the requests are
// positions in the list of queues sorted by name, so adding or renaming a queue shifts them.
class CupsPrinting : public ::testing::Test {
protected:
    // GTEST_SKIP here would not skip the tests (GoogleTest 1.12); SetUp does.
    static void SetUpTestSuite() {
        // SetUp tests the same two conditions. They must stay in step: if this function returned
        // early for a reason that SetUp does not skip on, every test would fail on the null
        // service_.
        if (!is_root() || testing::program_under_test().under_wine()) return;
        cupsd_ = new PrivateCupsd();
        // Width keywords match anywhere in the port name, so a device address
        // holding "80" or "58" would change the expected widths: pick another port.
        for (;;) {
            // The server picks its own port. 45801 holds "58" and 34280 holds "80", so either one
            // is dropped and another server is created.
            printer_ = new FakePrinterServer();
            const std::string port = std::to_string(printer_->port());
            if (port.find("80") == std::string::npos && port.find("58") == std::string::npos) break;
            delete printer_;
        }
        // Every queue points at the same fake printer, so jobs arrive in one list whichever queue
        // they went through.
        const std::string device = "socket://127.0.0.1:" + std::to_string(printer_->port());
        // CUPS lists queues by name: Bar, Caisse_TM-T88, Salle, Zinc, Zouk.
        ASSERT_EQ(cupsd_->add_raw_queue("Caisse_TM-T88", device, "Ticket cuisine"), 0);
        ASSERT_EQ(cupsd_->add_raw_queue("Bar", device, "Thermal Bar"), 0);
        ASSERT_EQ(cupsd_->add_raw_queue("Salle", device, "Imprimante reseau v1.2"), 0);
        ASSERT_EQ(cupsd_->add_raw_queue("Zinc", device, "Thermal"), 0);
        // A driver whose only paper is 80 mm wide, and nothing in its names that says so.
        ppd_dir_ = new vellora::testing::TempDir("vellora-ppd");
        vellora::testing::write_file(ppd_dir_->path() / "receipt.ppd", RECEIPT_PPD);
        // The PPD file has to be on disk before this call, which reads it from the path it is
        // given.
        ASSERT_EQ(cupsd_->add_ppd_queue("Zouk", device, "Thermal", ppd_dir_->path() / "receipt.ppd"), 0);
        ASSERT_EQ(cupsd_->set_default("Bar"), 0);
        // Zinc is the stopped queue, id 3, that the refusal and status tests print to.
        ASSERT_EQ(cupsd_->disable("Zinc"), 0);
        // Expected bytes are composed here with the same spooler the service sees.
        for (const auto& [name, value] : cupsd_->client_environment()) platform::set_environment_variable(name, value);
        // Id 0 is Bar, first by name, so a print request without a printer_id goes there. The
        // service starts last, once the queues exist, and gets the same spooler settings as this
        // process.
        service_ = new VelloraService({{"default_printer_id", 0}}, cupsd_->client_environment());
    }
    void SetUp() override {
        if (!is_root()) GTEST_SKIP() << "a private cupsd needs root to run its backends";
        if (testing::program_under_test().under_wine())
            GTEST_SKIP() << "Wine's spooler shows queues its own way: windows_spooler_e2e_test.cpp";
        // service_ is the last thing SetUpTestSuite sets. An ASSERT that fails there returns at
        // once and leaves it null, and this line turns that into a failure of each test instead of
        // a crash.
        ASSERT_NE(service_, nullptr) << "the suite's set-up failed (see above)";
    }
    static void TearDownTestSuite() {
        // The service goes first, while the printer and the spooler it talks to still exist. After
        // a skipped suite the pointers are null, and delete does nothing.
        delete service_;
        delete printer_;
        delete cupsd_;
        delete ppd_dir_;
        service_ = nullptr;
        printer_ = nullptr;
        cupsd_ = nullptr;
    }

    // The job that follows the first `before` jobs (count them before asking for a print).
    std::string job_after(std::size_t before) {
        const std::size_t seen = before;
        // With 3 jobs counted beforehand, this waits for a fourth and returns the one at index 3.
        // After 20 seconds it records a failure with cupsd's log and returns a text that matches
        // no expected ticket, so the index below is never read past the end.
        if (!printer_->wait_for_jobs(seen + 1, std::chrono::seconds(20))) {
            ADD_FAILURE() << "cupsd:\n" << cupsd_->error_log();
            return "(aucun travail reçu)";
        }
        return printer_->jobs()[seen];
    }
    std::size_t job_count() const { return printer_->jobs().size(); }
    httplib::Client client() { return service_->client(); }

    static PrivateCupsd* cupsd_;
    static FakePrinterServer* printer_;
    static VelloraService* service_;
    static vellora::testing::TempDir* ppd_dir_;
};

PrivateCupsd* CupsPrinting::cupsd_ = nullptr;
FakePrinterServer* CupsPrinting::printer_ = nullptr;
VelloraService* CupsPrinting::service_ = nullptr;
vellora::testing::TempDir* CupsPrinting::ppd_dir_ = nullptr;

TEST_F(CupsPrinting, PrinterListMatchesTheQueues) {
    auto r = client().Get("/printers");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const Json answer = body_of(r);
    const std::string device = "socket://127.0.0.1:" + std::to_string(printer_->port());
    struct Expected {
        const char* name;
        const char* width;
        const char* type;
        bool is_default;
    };
    // Widths and types come from different clues. Caisse_TM-T88 and Zouk are the two 80 mm
    // printers, and Salle alone is "network", although all five share the same socket address.
    // Rows follow the order of the ids.
    const Expected expected[] = {{"Bar", "58mm", "usb", true},
                                 {"Caisse_TM-T88", "80mm", "usb", false},
                                 {"Salle", "58mm", "network", false},
                                 {"Zinc", "58mm", "usb", false},
                                 {"Zouk", "80mm", "usb", false}};  // from its paper size
    // This has to be an ASSERT: the loop below indexes five entries, and reading past the end of a
    // const Json array is undefined.
    ASSERT_EQ(answer["count"], 5) << answer.dump(2);
    for (int i = 0; i < 5; ++i) {
        const Json& p = answer["printers"][i];
        EXPECT_EQ(p["id"], i);
        EXPECT_EQ(p["name"], expected[i].name);
        EXPECT_EQ(p["port"], device);
        EXPECT_EQ(p["width"], expected[i].width) << p["name"];
        EXPECT_EQ(p["connection_type"], expected[i].type) << p["name"];
        EXPECT_EQ(p["is_default"], expected[i].is_default) << p["name"];
        EXPECT_FALSE(p.contains("com_port"));
    }
    // Zouk is the queue with a PPD, and "Generic Thermal" is the model name written in it.
    EXPECT_EQ(answer["printers"][4]["driver"], "Generic Thermal");
    EXPECT_EQ(answer["default_printer_id"], 0);
}

TEST_F(CupsPrinting, PrintDeliversExactlyTheComposedBytes) {
    const Json data = {{"restaurant_name", "Chez Léa"},
                       {"items", {{{"name", "Crème brûlée"}, {"price", 6.5}, {"quantity", 2}}}},
                       {"total", 13}};
    std::size_t before = job_count();
    auto r = client().Post("/print", Json({{"printer_id", 1}, {"data", data}}).dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(body_of(r)["message"], "Donnees imprimees sur Caisse_TM-T88");
    EXPECT_EQ(body_of(r)["printer_width"], "80mm");
    // Its name identifies a TM-T88: 42 columns, table 19, QR codes as pictures.
    EXPECT_EQ(job_after(before), format_receipt(data, "standard", "80mm", "ascii", "Caisse_TM-T88", CodeRender::image,
                                                job_format(*find_printer_profile("epson-42"))));

    // The default printer (id 0 in the settings), raw text alone.
    before = job_count();
    r = client().Post("/print", R"({"type": "raw", "text": "Table 4 → addition\n"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(job_after(before), safe_encode_french("Table 4 → addition\n", "ascii", "Bar"));
}

TEST_F(CupsPrinting, DiagnosticTicketsDeliverExactlyTheirBytes) {
    std::size_t before = job_count();
    auto r = client().Get("/test-printer/1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    std::string job = job_after(before);
    // The service stamps the ticket with its own clock. The time is read back from the job and
    // given to the composer, so a second that passes between request and check cannot break the
    // comparison.
    EXPECT_EQ(job, compose_test_ticket("Caisse_TM-T88", ticket_time(job)));

    before = job_count();
    r = client().Get("/test-immediate-cut/0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    job = job_after(before);
    EXPECT_EQ(job, compose_cut_test("Bar", ticket_time(job)));
}

TEST_F(CupsPrinting, RefusedJobsGetTheirErrorAnswers) {
    const std::size_t before = job_count();
    const std::vector<std::string> spooled_before = cupsd_->job_ids();
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        int status;
        const char* message;
    };
    const Case cases[] = {
        // A stopped (disabled) queue.
        {"POST", "/print", R"({"type": "raw", "text": "x", "printer_id": 3})", 500, "Échec de l'impression sur Zinc"},
        {"GET", "/test-printer/3", "", 500, "Échec du test d'impression sur Zinc"},
        {"GET", "/test-immediate-cut/3", "", 500, "Échec du test de coupe immédiate sur Zinc"},
        // Bad input.
        {"POST", "/print", R"({"type": "raw", "text": "x", "printer_id": 5})", 404, "Imprimante avec ID 5 non trouvée"},
        {"GET", "/test-printer/5", "", 404, "Imprimante avec ID 5 non trouvée"},
        {"POST", "/print", R"({"type": "raw", "text": "x", "printer_id": "0"})", 500, nullptr},
        {"POST", "/print", R"({"type": "raw", "text": )", 500, nullptr},
        {"POST", "/print", R"([{"type": "raw"}])", 500, nullptr},
        {"POST", "/print", "{}", 400, "Aucune donnée reçue"},
        {"POST", "/print", R"({"type": "raw"})", 400, "Données invalides"},
        {"POST", "/print", R"({"data": {"items": [{"price": "12"}]}})", 400, "Données invalides"},
    };
    for (const auto& c : cases) {
        auto r =
            std::string(c.method) == "GET" ? client().Get(c.path) : client().Post(c.path, c.body, "application/json");
        ASSERT_TRUE(r) << c.path << " " << c.body;
        EXPECT_EQ(r->status, c.status) << c.path << " " << c.body;
        const Json answer = body_of(r);
        EXPECT_EQ(answer["status"], "error") << c.body;
        if (c.message) {
            EXPECT_EQ(answer["message"], c.message) << c.body;
        }
    }
    EXPECT_EQ(
        body_of(client().Post("/print", R"({"data": {"items": [{"price": "12"}]}})", "application/json"))["errors"],
        Json::array({"Item 0: champ 'name' manquant", "Item 0: 'price' doit être un nombre",
                     "Item 0: champ 'quantity' manquant"}));

    // Nothing reached the spooler: a job it accepted (held on the stopped
    // queue or still on its way) would be in its list by now.
    EXPECT_EQ(cupsd_->job_ids(), spooled_before);
    // Nothing went to the printer directly: it takes connections in order, so
    // a marker sent now arrives after any job sent before it.
    const Bytes marker = "fin des refus\n";
    ASSERT_TRUE(print_via_network("127.0.0.1", marker, printer_->port()));
    EXPECT_EQ(job_after(before), marker);

    // Typed "network" by its description ("." in it) but with no address: it
    // still prints, through its spooler queue.
    auto salle = client().Post("/print", R"({"type": "raw", "text": "x", "printer_id": 2})", "application/json");
    ASSERT_TRUE(salle);
    EXPECT_EQ(salle->status, 200);
    EXPECT_EQ(body_of(salle)["message"], "Donnees imprimees sur Salle");
    EXPECT_EQ(cupsd_->job_ids().size(), spooled_before.size() + 1);
}

TEST_F(CupsPrinting, StatusAndConfirmedDeliveryFollowTheQueuesAndTheirJobs) {
    // Stopped (cupsdisable): off line, and a confirmed job is refused.
    auto zinc = client().Get("/printers/3/status");
    ASSERT_TRUE(zinc);
    EXPECT_EQ(zinc->status, 200);
    EXPECT_EQ(body_of(zinc)["source"], "spooler");
    EXPECT_EQ(body_of(zinc)["online"], false);
    EXPECT_EQ(body_of(zinc)["errors"], Json::array({"file d'attente arrêtée"}));
    auto refused = client().Post("/print", R"({"type": "raw", "text": "x", "printer_id": 3, "confirm_delivery": true})",
                                 "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(body_of(refused)["message"], "Échec de l'impression sur Zinc");
    EXPECT_EQ(body_of(refused)["delivery"]["state"], "failed");

    auto bar = client().Get("/printers/0/status");
    ASSERT_TRUE(bar);
    EXPECT_EQ(body_of(bar)["online"], true) << bar->body;
    EXPECT_EQ(body_of(bar)["paper"], "unknown");  // a raw queue knows nothing of the paper
    const std::size_t before = job_count();
    auto printed =
        client().Post("/print", R"({"type": "raw", "text": "Table 9\n", "printer_id": 0, "confirm_delivery": true})",
                      "application/json");
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->status, 200) << printed->body;
    EXPECT_EQ(body_of(printed)["delivery"]["state"], "printed") << printed->body;
    EXPECT_EQ(job_after(before), "Table 9\n");

    // A queue whose backend fails: the job is aborted, and a confirmed print says so.
    ASSERT_EQ(cupsd_->add_raw_queue("Zzz_Echec", std::string(testing::FAILING_BACKEND) + ":/", "Thermal",
                                    {"printer-error-policy=abort-job"}),
              0);
    auto failed = client().Post("/print", R"({"type": "raw", "text": "x", "printer_id": 5, "confirm_delivery": true})",
                                "application/json");
    EXPECT_EQ(cupsd_->remove_queue("Zzz_Echec"), 0);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500) << failed->body << "\ncupsd:\n" << cupsd_->error_log();
    EXPECT_EQ(body_of(failed)["message"], "Échec de l'impression sur Zzz_Echec");
    EXPECT_EQ(body_of(failed)["delivery"]["state"], "failed");
    EXPECT_EQ(body_of(failed)["delivery"]["reason"].get<std::string>().rfind("travail abandonné par le spouleur", 0),
              0u)
        << failed->body;
}

TEST_F(CupsPrinting, UnreachableSpoolerGivesAnEmptyList) {
    // A second service whose CUPS_SERVER names a socket that does not exist. The suite's own
    // service and cupsd are left alone.
    VelloraService lonely({{"default_printer_id", 0}},
                          {{"CUPS_SERVER", "/nonexistent/vellora-cups.sock"},
                           {"CUPS_SERVERROOT", cupsd_->client_environment().at("CUPS_SERVERROOT")}});
    auto r = lonely.client().Get("/printers");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(body_of(r)["count"], 0);
    r = lonely.client().Post("/print", R"({"type": "raw", "text": "x"})", "application/json");
    ASSERT_TRUE(r);
    // With an empty list even the default id 0 matches no printer, so the print ends as 404 and
    // not as a failed print.
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(body_of(r)["message"], "Imprimante avec ID 0 non trouvée");
}

// A COM port made of a pty pair: Vellora writes to one end, the "printer" reads the other.
TEST(ComPrinting, WritesTheJobThroughASocatPtyPair) {
    const vellora::platform::PseudoTerminalPortsForTests ptys_allowed;
    vellora::testing::TempDir dir("vellora-pty");
    const std::string host_end = (dir.path() / "com-host").string();
    const std::string printer_end = (dir.path() / "com-printer").string();
    vellora::testing::ChildProcess socat(
        {"socat", "pty,raw,echo=0,link=" + host_end, "pty,raw,echo=0,link=" + printer_end}, {});
    ASSERT_TRUE(vellora::testing::wait_until(std::chrono::seconds(10), [&] {
        return std::filesystem::exists(host_end) && std::filesystem::exists(printer_end);
    }));
    const int printer = ::open(printer_end.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(printer, 0);

    const Bytes job = get_robust_init_command() + safe_encode_french("Reçu n°12\n", "ascii") + get_robust_cut_command();
    ASSERT_TRUE(print_raw_com(host_end, job));

    std::string received;
    char buffer[4096];
    while (received.size() < job.size()) {
        pollfd waiting{printer, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) <= 0) break;
        ssize_t n = ::read(printer, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
    }
    ::close(printer);
    EXPECT_EQ(received, job);
    EXPECT_FALSE(print_raw_com((dir.path() / "absent").string(), job));
}

}  // namespace
}  // namespace vellora
