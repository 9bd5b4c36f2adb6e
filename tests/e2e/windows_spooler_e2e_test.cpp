// Vellora.exe under Wine printing through Wine's spooler, which sits on a
// private cupsd (CUPS_SERVER reaches Wine's libcups) whose raw queues feed a
// fake network printer: the queues are listed with their widths, and a job
// reaches the printer byte for byte. Runs only when VELLORA_PROGRAM names a
// Vellora.exe.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/json.h"
#include "cups/private_cupsd.h"
#include "cups/program_under_test.h"
#include "cups/vellora_service.h"
#include "device/printer_profiles.h"
#include "escpos/job_format.h"
#include "escpos/text_encoding.h"
#include "fake_printer_server.h"
#include "receipt/receipt_composer.h"

namespace vellora {
namespace {

using testing::PrivateCupsd;
using testing::VelloraService;
using tools::FakePrinterServer;

Json body_of(const httplib::Result& r) { return r ? Json::parse(r->body) : Json(); }

TEST(WindowsSpooler, ListsTheQueuesAndDeliversExactBytes) {
    if (!testing::program_under_test().under_wine()) GTEST_SKIP() << "Wine's spooler is the Windows program's";
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd needs root to run its backends";
    PrivateCupsd cupsd;
    FakePrinterServer printer;
    const std::string device = "socket://127.0.0.1:" + std::to_string(printer.port());
    // Wine lists them by name: Bar, Caisse_TM-T88.
    ASSERT_EQ(cupsd.add_raw_queue("Caisse_TM-T88", device, "Ticket cuisine"), 0);
    ASSERT_EQ(cupsd.add_raw_queue("Bar", device, "Thermal Bar"), 0);
    ASSERT_EQ(cupsd.set_default("Bar"), 0);
    VelloraService service({{"default_printer_id", 0}}, cupsd.client_environment());

    auto r = service.client().Get("/printers");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const Json answer = body_of(r);
    ASSERT_EQ(answer["count"], 2) << answer.dump(2);
    const char* names[] = {"Bar", "Caisse_TM-T88"};
    for (int i = 0; i < 2; ++i) {
        const Json& p = answer["printers"][i];
        EXPECT_EQ(p["id"], i);
        EXPECT_EQ(p["name"], names[i]);
        EXPECT_EQ(p["port"], std::string("CUPS:") + names[i]);  // Wine's port for a CUPS queue
        EXPECT_EQ(p["is_default"], i == 0) << p.dump();
        EXPECT_EQ(p["connection_type"], "usb") << p.dump();
    }
    // The model in the name decides; Wine's generic driver offers Letter and
    // A4 (wider than 70 mm) for a queue whose name says nothing.
    EXPECT_EQ(answer["printers"][1]["width"], "80mm");
    EXPECT_EQ(answer["printers"][0]["width"], "80mm");

    const Json data = {{"restaurant_name", "Chez Léa"},
                       {"items", {{{"name", "Crème brûlée"}, {"price", 6.5}, {"quantity", 2}}}},
                       {"total", 13}};
    r = service.client().Post("/print", Json({{"printer_id", 1}, {"data", data}}).dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(body_of(r)["message"], "Donnees imprimees sur Caisse_TM-T88");
    ASSERT_TRUE(printer.wait_for_jobs(1, std::chrono::seconds(30))) << cupsd.error_log();
    // Its name identifies a TM-T88: 42 columns, table 19, QR codes as pictures.
    EXPECT_EQ(printer.jobs()[0], format_receipt(data, "standard", "80mm", "ascii", "Caisse_TM-T88", CodeRender::image,
                                                job_format(*find_printer_profile("epson-42"))));

    // The default printer (id 0 in the settings), raw text alone.
    r = service.client().Post("/print", R"({"type": "raw", "text": "Table 4 → addition\n"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    ASSERT_TRUE(printer.wait_for_jobs(2, std::chrono::seconds(30))) << cupsd.error_log();
    EXPECT_EQ(printer.jobs()[1], safe_encode_french("Table 4 → addition\n", "ascii", "Bar"));

    // The queue's state through GetPrinter, and a confirmed job followed through GetJob.
    r = service.client().Get("/printers/0/status");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(body_of(r)["source"], "spooler") << r->body;
    EXPECT_EQ(body_of(r)["online"], true) << r->body;
    r = service.client().Post("/print", R"({"type": "raw", "text": "Table 5\n", "confirm_delivery": true})",
                              "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    // Wine keeps a job with the handle that started it: asked with another
    // handle, GetJob fails (ERROR_INVALID_HANDLE), so the job's fate stays unknown.
    EXPECT_EQ(body_of(r)["delivery"]["state"], "unknown") << r->body;
    EXPECT_EQ(body_of(r)["delivery"]["reason"], "le spouleur ne renseigne pas l'état du travail") << r->body;
    ASSERT_TRUE(printer.wait_for_jobs(3, std::chrono::seconds(30))) << cupsd.error_log();
    EXPECT_EQ(printer.jobs()[2], "Table 5\n");
}

}  // namespace
}  // namespace vellora
