// The Vellora program choosing each CUPS queue's profile from what CUPS says
// of it: an Epson's make-and-model gets Epson's table for code page 858, a
// TSP143 a Star raster job, a TSP650II a Star Line job, a queue nothing
// identifies today's bytes.
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/json.h"
#include "cups/private_cupsd.h"
#include "cups/program_under_test.h"
#include "cups/vellora_service.h"
#include "fake_printer_server.h"
#include "platform/environment.h"
#include "receipt/receipt_composer.h"
#include "support/printer_emulators/escpos_reader.h"
#include "support/printer_emulators/star_line_reader.h"
#include "support/printer_emulators/star_raster_reader.h"
#include "support/temp_dir.h"

namespace vellora {
namespace {

using testing::PrivateCupsd;
using testing::VelloraService;
using tools::FakePrinterServer;

// A raw driver that CUPS reports as the Epson's own: its NickName is the
// queue's printer-make-and-model.
const char* const EPSON_PPD = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TMT20III.PPD"
*Manufacturer: "EPSON"
*Product: "(TM-T20III)"
*ModelName: "EPSON TM-T20III Receipt"
*ShortNickName: "EPSON TM-T20III Receipt"
*NickName: "EPSON TM-T20III Receipt"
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
*DefaultImageableArea: X80MMY200MM
*ImageableArea X80MMY200MM/80 x 200 mm: "0 0 227 567"
*DefaultPaperDimension: X80MMY200MM
*PaperDimension X80MMY200MM/80 x 200 mm: "227 567"
)ppd";

// The Epson's driver renamed for another model.
std::string ppd_of(const std::string& model) {
    std::string ppd = EPSON_PPD;
    const std::string epson = "EPSON TM-T20III Receipt";
    for (std::size_t at = ppd.find(epson); at != std::string::npos; at = ppd.find(epson, at + model.size()))
        ppd.replace(at, epson.size(), model);
    return ppd;
}

const Json RECEIPT = {{"header", {{"business_name", "Chez Léa"}, {"receipt_number", "42"}}},
                      {"items", {{{"name", "Crème brûlée"}, {"price", 6.5}, {"quantity", 2}}}},
                      {"footer", {{"thank_you_message", "Merci, à bientôt"}}}};

class CupsProfiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0 || testing::program_under_test().under_wine()) return;
        cupsd_ = new PrivateCupsd();
        printer_ = new FakePrinterServer();
        const std::string device = "socket://127.0.0.1:" + std::to_string(printer_->port());
        ppd_dir_ = new testing::TempDir("vellora-ppd");
        testing::write_file(ppd_dir_->path() / "tmt20iii.ppd", EPSON_PPD);
        testing::write_file(ppd_dir_->path() / "tsp143.ppd", ppd_of("Star TSP100 Cutter (TSP143)"));
        testing::write_file(ppd_dir_->path() / "tsp650.ppd", ppd_of("TSP650II"));
        // Listed by name: Comptoir (id 0), Terrasse (id 1), Vitrine (id 2), Zinc (id 3).
        ASSERT_EQ(cupsd_->add_ppd_queue("Comptoir", device, "Caisse", ppd_dir_->path() / "tmt20iii.ppd"), 0);
        ASSERT_EQ(cupsd_->add_raw_queue("Terrasse", device, "Ticket bar"), 0);
        ASSERT_EQ(cupsd_->add_ppd_queue("Vitrine", device, "Cuisine", ppd_dir_->path() / "tsp143.ppd"), 0);
        ASSERT_EQ(cupsd_->add_ppd_queue("Zinc", device, "Bar", ppd_dir_->path() / "tsp650.ppd"), 0);
        for (const auto& [name, value] : cupsd_->client_environment()) platform::set_environment_variable(name, value);
        service_ = new VelloraService(Json::object(), cupsd_->client_environment());
    }
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "a private cupsd needs root to run its backends";
        if (testing::program_under_test().under_wine()) GTEST_SKIP() << "Wine's spooler shows queues its own way";
        ASSERT_NE(service_, nullptr) << "the suite's set-up failed (see above)";
    }
    static void TearDownTestSuite() {
        delete service_;
        delete printer_;
        delete cupsd_;
        delete ppd_dir_;
        service_ = nullptr;
        printer_ = nullptr;
        cupsd_ = nullptr;
        ppd_dir_ = nullptr;
    }

    // Prints the receipt on the printer at `id`; the bytes it received.
    std::string print_on(int id) {
        const std::size_t before = printer_->jobs().size();
        auto r =
            service_->client().Post("/print", Json({{"printer_id", id}, {"data", RECEIPT}}).dump(), "application/json");
        if (!r || r->status != 200) {
            ADD_FAILURE() << (r ? r->body : "no answer");
            return {};
        }
        width_ = Json::parse(r->body)["printer_width"];
        if (!printer_->wait_for_jobs(before + 1, std::chrono::seconds(20))) {
            ADD_FAILURE() << "cupsd:\n" << cupsd_->error_log();
            return {};
        }
        return printer_->jobs()[before];
    }

    std::string width_;
    static PrivateCupsd* cupsd_;
    static FakePrinterServer* printer_;
    static VelloraService* service_;
    static testing::TempDir* ppd_dir_;
};

PrivateCupsd* CupsProfiles::cupsd_ = nullptr;
FakePrinterServer* CupsProfiles::printer_ = nullptr;
VelloraService* CupsProfiles::service_ = nullptr;
testing::TempDir* CupsProfiles::ppd_dir_ = nullptr;

TEST_F(CupsProfiles, ListShowsEachQueuesProfileAndWhereItCameFrom) {
    auto r = service_->client().Get("/printers");
    ASSERT_TRUE(r);
    const Json printers = Json::parse(r->body)["printers"];
    ASSERT_EQ(printers.size(), 4u) << r->body;
    EXPECT_EQ(printers[0]["profile"], "epson");
    EXPECT_EQ(
        printers[0]["profile_source"],
        (Json{{"from", "detected"}, {"field", "driver"}, {"text", "EPSON TM-T20III Receipt"}, {"word", "TM-T20III"}}));
    EXPECT_EQ(printers[1]["profile"], "generic");
    EXPECT_EQ(printers[1]["profile_source"], (Json{{"from", "default"}}));
    EXPECT_EQ(printers[2]["profile"], "star-graphic");
    EXPECT_EQ(printers[3]["profile"], "star-line");
    for (const Json& printer : printers) EXPECT_FALSE(printer.contains("profile_note")) << printer.dump();
}

TEST_F(CupsProfiles, EpsonQueueGetsTable19AndUnknownQueueTodaysBytes) {
    const std::string epson = print_on(0);
    EXPECT_TRUE(
        epson.starts_with("\x1b@\x1bt\x13\x1b"
                          "d\x01\x1bt\x13"))
        << epson;
    const testing::PrintedJob printed = testing::read_escpos(epson, {testing::EPSON_NUMBERING});
    EXPECT_TRUE(printed.faults.empty()) << testing::describe(printed);
    const std::vector<std::string> lines = printed.texts();
    for (const char* text : {"Chez Léa", "Reçu #: 42", "Merci, à bientôt"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end()) << text << "\n"
                                                                            << testing::describe(printed);
    EXPECT_NE(epson.find("Cr\x8Ame br\x96l\x82"), std::string::npos) << "code page 858 text";

    const std::string plain = print_on(1);
    EXPECT_EQ(plain, format_receipt(RECEIPT, "standard", width_, "ascii", "Terrasse"));
}

TEST_F(CupsProfiles, StarQueuesGetStarJobs) {
    using namespace std::literals;
    const std::string raster = print_on(2);
    EXPECT_TRUE(raster.starts_with("\x1b*r"sv)) << testing::describe(testing::read_star_raster(raster));
    EXPECT_TRUE(raster.ends_with("\x1b\x0c\x04\x1b*rB"sv));  // the page end cuts, then raster mode ends
    const testing::PrintedJob picture = testing::read_star_raster(raster, {width_ == "80mm" ? 576 : 384});
    EXPECT_TRUE(picture.faults.empty()) << testing::describe(picture);
    EXPECT_FALSE(picture.pictures().empty());
    ASSERT_FALSE(picture.cuts().empty());

    const std::string line_mode = print_on(3);
    const testing::PrintedJob printed = testing::read_star_line(line_mode);
    EXPECT_TRUE(printed.faults.empty()) << testing::describe(printed);
    const std::vector<std::string> lines = printed.texts();
    for (const char* text : {"Chez Léa", "Reçu #: 42", "Merci, à bientôt"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end()) << text << "\n"
                                                                            << testing::describe(printed);
    EXPECT_EQ(line_mode.find("\x1dV"sv), std::string::npos) << "no GS V";
    EXPECT_FALSE(printed.cuts().empty());
}

}  // namespace
}  // namespace vellora
