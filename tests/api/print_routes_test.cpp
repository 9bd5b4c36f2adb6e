// POST /print and the diagnostic routes, served in this process over the
// in-memory spooler and serial ports.
#include <gtest/gtest.h>

#include "base/json.h"
#include "escpos/text_encoding.h"
#include "platform/fake/serial_port_fake.h"
#include "platform/fake/spooler_fake.h"
#include "receipt/receipt_composer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "test_server.h"

namespace vellora {
namespace {

using platform::FakeSpooler;
using testing::SettingGuard;

class PrinterRoutes : public ::testing::Test {
protected:
    PrinterRoutes() : app_(testing::app_in(dir_.path())) {
        spooler.add_printer({"Caisse", "Thermal", "USB001", "Generic", {}});
        spooler.add_printer({"Bar TM-T88", "Thermal", "USB002", "EPSON", {}});
        // This printer is listed like the others, but jobs sent to it fail. The tests below use id
        // 2 wherever they need a 500 from a printer that exists.
        spooler.add_printer({"Cave", "Thermal", "USB003", "Generic", {}, false, false, true});
    }

    httplib::Result post(const std::string& body) { return client().Post("/print", body, "application/json"); }
    httplib::Result get(const std::string& path) { return client().Get(path); }
    static Json json(const httplib::Result& r) { return Json::parse(r->body); }

    FakeSpooler spooler;
    platform::FakeSerialPorts serial;
    testing::LogCapture log;

private:
    httplib::Client client() {
        // Started once per test and then kept, so successive requests in one test reach the same
        // server and application.
        if (!server_) server_ = std::make_unique<testing::TestServer>(app_);
        return server_->client();
    }
    platform::ScopedSpoolerOverride spooler_override_{spooler};
    platform::ScopedSerialPortsOverride serial_override_{serial};
    testing::TempDir dir_;
    Application app_;
    std::unique_ptr<testing::TestServer> server_;
};

// The request asks for cp1252, yet the answer reports ascii and the job is the one composed in
// ascii: the setting that forces ASCII for all printers wins over the request.
TEST_F(PrinterRoutes, PrintsAReceiptComposedForTheRequestedWidth) {
    const Json data = {{"items", {{{"name", "Café crème"}, {"price", 3.5}, {"quantity", 2}}}}, {"total", 7}};
    const Json body = {{"printer_id", 0}, {"printer_width", "80mm"}, {"encoding", "cp1252"}, {"data", data}};
    auto r = post(body.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // Comparing dumped text checks the order of the members as well as their values, so moving one
    // in the route's answer makes this fail.
    EXPECT_EQ(json(r).dump(), Json({{"status", "success"},
                                    {"message", "Donnees imprimees sur Caisse"},
                                    {"printer_width", "80mm"},
                                    {"encoding_used", "ascii"},
                                    {"connection_type", "usb"},
                                    {"universal_ascii", true},
                                    {"conversion_applied", true}})
                                  .dump());
    const auto jobs = spooler.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer_name, "Caisse");
    // The composer is called with the same data, width, encoding and printer name as the route
    // should use, so a difference in any of them that alters the bytes shows here.
    EXPECT_EQ(jobs[0].data, format_receipt(data, "standard", "80mm", "ascii", "Caisse"));
    EXPECT_TRUE(log.has("INFO", "Impression sur Caisse (usb), largeur: 80mm"));
}

// No printer_id is given, so the job goes to the default printer, id 1. The bytes must equal the
// encoded text, with no initialisation, feed or cut added around it.
TEST_F(PrinterRoutes, RawJobIsTheEncodedTextAloneOnTheDefaultPrinter) {
    SettingGuard default_id("default_printer_id", 1);
    auto r = post(R"({"type": "raw", "text": "Réservation 12 → payée"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(json(r)["printer_width"], "80mm");  // the record's detected width
    ASSERT_EQ(spooler.jobs().size(), 1u);
    EXPECT_EQ(spooler.jobs()[0].printer_name, "Bar TM-T88");
    EXPECT_EQ(spooler.jobs()[0].data, safe_encode_french("Réservation 12 → payée", "ascii", "Bar TM-T88"));
    EXPECT_TRUE(log.has("INFO", "Requête d'impression reçue, type: raw"));
}

// The statuses separate the causes: 400 for a request that cannot be used, 404 for an id outside
// the list, 500 for a printer that exists but fails.
TEST_F(PrinterRoutes, AnswersEveryRefusalWithItsMessage) {
    // A valid default is set on purpose. The case with an explicit null printer_id must still
    // answer 400, so null means no printer and does not fall back to the default as an absent
    // member does.
    SettingGuard default_id("default_printer_id", 0);
    struct Case {
        std::string body;
        int status;
        std::string message;
    };
    // With three printers the valid ids are 0 to 2: 3 is the first one past the end, and -1 must
    // not count back from it. Id 2 is found but its job fails, hence 500.
    const Case cases[] = {
        {"{}", 400, "Aucune donnée reçue"},
        {"null", 400, "Aucune donnée reçue"},
        {R"({"type": "pdf"})", 400, "Données invalides"},
        {R"({"type": "raw", "text": "x", "printer_id": null})", 400,
         "Aucune imprimante par défaut configurée et aucun ID d'imprimante spécifié"},
        {R"({"type": "raw", "text": "x", "printer_id": 99})", 404, "Imprimante avec ID 99 non trouvée"},
        {R"({"type": "raw", "text": "x", "printer_id": -1})", 404, "Imprimante avec ID -1 non trouvée"},
        {R"({"type": "raw", "text": "x", "printer_id": 3})", 404, "Imprimante avec ID 3 non trouvée"},
        {R"({"type": "raw", "text": "x", "printer_id": 2})", 500, "Échec de l'impression sur Cave"},
    };
    for (const auto& c : cases) {
        auto r = post(c.body);
        ASSERT_TRUE(r) << c.body;
        EXPECT_EQ(r->status, c.status) << c.body;
        EXPECT_EQ(json(r)["status"], "error") << c.body;
        EXPECT_EQ(json(r)["message"], c.message) << c.body;
    }
    EXPECT_EQ(json(post(R"({"type": "pdf"})"))["errors"],
              Json::array({"Type 'pdf' non supporté. Utiliser 'receipt' ou 'raw'"}));
    // Comes from the bodies that carry no type; the request is logged before it is refused.
    EXPECT_TRUE(log.has("INFO", "Requête d'impression reçue, type: inconnu"));
    EXPECT_TRUE(spooler.jobs().empty());
}

// The counterpart of the explicit null above: here the member is absent and it is the setting that
// is null, and the answer is the same.
TEST_F(PrinterRoutes, WithoutDefaultNoPrinterIsChosen) {
    SettingGuard no_default("default_printer_id", nullptr);
    auto r = post(R"({"type": "raw", "text": "x"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(json(r)["message"], "Aucune imprimante par défaut configurée et aucun ID d'imprimante spécifié");
}

// The reader's own message for a body that is not JSON.
std::string parse_failure(const std::string& text) {
    // The expected text is taken from the JSON library at run time, so the test does not depend on
    // the wording its installed version uses. If the text did parse, the returned string could not
    // match a parse error and the comparison would fail.
    try {
        const Json parsed = Json::parse(text);
        return "(lisible: " + parsed.dump() + ")";
    } catch (const Json::parse_error& e) {
        return e.what();
    }
}

// Unlike /preview, which answers 400 to an unreadable or non-object body, /print answers 500 with
// the text of the failure. These bodies pass or bypass validation: a number as text, for instance,
// is refused only when it comes to be encoded.
TEST_F(PrinterRoutes, MalformedBodiesAreCaughtFailures) {
    const std::string not_json = R"({"type": "raw", "text": )";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"type": "raw", "text": "x", "printer_id": "0"})", R"(printer_id doit être un nombre entier, reçu: "0")"},
        {R"({"type": "raw", "text": "x", "printer_id": 1.5})", "printer_id doit être un nombre entier, reçu: 1.5"},
        {R"({"type": "raw", "text": 5, "printer_id": 0})", "'text' doit être un texte"},
        {not_json, parse_failure(not_json)},
        {R"([1, 2])", "le corps de la requête doit être un objet JSON"},
        {R"("impression")", "le corps de la requête doit être un objet JSON"},
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body);
        // A capture of its own for each body, so a message left by an earlier one cannot satisfy
        // the check below. The fixture's log goes on recording at the same time, which is why it
        // can count all six afterwards.
        testing::LogCapture one;
        auto r = post(body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 500);
        // The whole object is compared, so an extra member, such as an errors list, would fail the
        // test.
        EXPECT_EQ(json(r), (Json{{"status", "error"}, {"message", message}}));
        EXPECT_TRUE(one.has("ERROR", "Erreur lors de l'impression: " + message));
    }
    EXPECT_EQ(log.count_containing("Erreur lors de l'impression: "), 6);
    EXPECT_TRUE(spooler.jobs().empty());
}

// The added printer gets id 3. Its type is reported as network, but it was found in the spooler,
// so the job must go there under its name instead of to a network connection.
TEST_F(PrinterRoutes, SpoolerPrinterTypedNetworkByItsDescriptionPrintsThroughTheSpooler) {
    spooler.add_printer({"Terrasse", "EPSON TM-T20II Receipt5 v1.2", "USB004", "EPSON", {}});
    auto r = post(R"({"printer_id": 3, "type": "raw", "text": "Table 4"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(json(r)["connection_type"], "network");  // the listing's type is unchanged
    ASSERT_EQ(spooler.jobs().size(), 1u);
    EXPECT_EQ(spooler.jobs()[0].printer_name, "Terrasse");
    EXPECT_EQ(spooler.jobs()[0].data, "Table 4");
}

// The validator does not look at currency_decimals, so the request gets past it and fails while
// the receipt is composed. The number is larger than a 32-bit integer can hold; it must be refused
// by name and not cut down to some other value.
TEST_F(PrinterRoutes, ComposerFailureIsA500WithItsText) {
    auto r = post(R"({"printer_id": 0, "data": {"items": [], "currency_decimals": 9999999999}})");
    ASSERT_TRUE(r);
    const std::string failure = "Le champ 'currency_decimals' est hors limites: 9999999999";
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(json(r)["message"], failure);
    EXPECT_TRUE(log.has("ERROR", "Erreur lors de l'impression: " + failure));
    EXPECT_TRUE(spooler.jobs().empty());
}

TEST_F(PrinterRoutes, JobPastTheSizeBoundIsTheComposerFailureAnswer) {
    const Json body = {{"printer_id", 0},
                       {"data", {{"sections", {{{"type", "separator"}, {"char", std::string(1 << 20, '-')}}}}}}};
    auto r = post(body.dump());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(json(r), (Json{{"status", "error"},
                             {"message", "Le ticket dépasse la taille maximale de 16 Mo une fois composé"}}));
    EXPECT_TRUE(spooler.jobs().empty());
}

// The spooler's view, in the status shape: cover and drawer are never known there.
Json spooler_status(Json online, const char* paper, std::vector<std::string> errors, const char* message) {
    return {{"status", "success"},    {"online", online}, {"paper", paper},      {"cover_open", nullptr},
            {"drawer_open", nullptr}, {"errors", errors}, {"source", "spooler"}, {"message", message}};
}

TEST_F(PrinterRoutes, SpoolerStatusAndConfirmedDeliveryFollowTheQueueAndTheJob) {
    using platform::SpoolerJobPhase;
    platform::SpoolerQueueState ready;
    ready.known = true;
    const platform::SpoolerQueueState silent;
    auto stopped = ready, empty = ready;
    stopped.stopped = true;
    empty.paper_out = true;
    struct Case {
        const char* name;
        platform::SpoolerQueueState queue;
        SpoolerJobPhase phase;
        int print_status;
        const char* state;
        const char* reason;
        Json status;
    };
    const Case cases[] = {
        {"Prete", ready, SpoolerJobPhase::completed, 200, "printed", "travail transmis en entier à l'imprimante",
         spooler_status(true, "unknown", {}, "File d'attente prête")},
        {"Arretee", stopped, SpoolerJobPhase::waiting, 500, "failed", "file d'attente arrêtée",
         spooler_status(false, "unknown", {"file d'attente arrêtée"}, "Imprimante en défaut: file d'attente arrêtée")},
        {"Vide", empty, SpoolerJobPhase::waiting, 500, "failed", "papier épuisé",
         spooler_status(true, "out", {"papier épuisé"}, "Imprimante en défaut: papier épuisé")},
        {"Abandon", ready, SpoolerJobPhase::failed, 500, "failed", "travail abandonné par le spouleur",
         spooler_status(true, "unknown", {}, "File d'attente prête")},
        {"Muette", silent, SpoolerJobPhase::unknown, 200, "unknown",
         "le spouleur ne renseigne pas l'état de cette imprimante",
         spooler_status(nullptr, "unknown", {}, "Le spouleur ne renseigne pas l'état de cette imprimante")},
    };
    for (const auto& c : cases)
        spooler.add_printer({c.name, "Thermal", "USB009", "Generic", {}, false, false, false, c.queue, c.phase});
    int id = 3;  // after the fixture's three
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto status = get("/printers/" + std::to_string(id) + "/status");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->status, 200);
        EXPECT_EQ(json(status).dump(), c.status.dump());

        const Json body = {{"type", "raw"}, {"text", "x"}, {"printer_id", id}, {"confirm_delivery", true}};
        auto printed = post(body.dump());
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->status, c.print_status);
        const Json delivery = {{"state", c.state}, {"reason", c.reason}, {"status", c.status}};
        if (c.print_status == 500) {
            EXPECT_EQ(json(printed).dump(), Json({{"status", "error"},
                                                  {"message", std::string("Échec de l'impression sur ") + c.name},
                                                  {"delivery", delivery}})
                                                .dump());
        } else {
            EXPECT_EQ(json(printed)["delivery"].dump(), delivery.dump());
            EXPECT_EQ(json(printed)["message"], std::string("Donnees imprimees sur ") + c.name);
        }
        // Without the member the answer is what it always was: the spooler took the job.
        auto plain = post(R"({"type": "raw", "text": "x", "printer_id": )" + std::to_string(id) + "}");
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->status, 200);
        EXPECT_FALSE(json(plain).contains("delivery"));
        ++id;
    }
    auto missing = get("/printers/" + std::to_string(id) + "/status");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(json(missing)["message"], "Imprimante avec ID " + std::to_string(id) + " non trouvée");
}

TEST_F(PrinterRoutes, ListsPrintersWithTheirIdsAndSettings) {
    serial.add_port({"COM4", "Bluetooth link (COM4)", ""});
    SettingGuard default_id("default_printer_id", 1);
    SettingGuard default_width("default_printer_width", "80mm");
    auto r = get("/printers");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const Json answer = json(r);
    ASSERT_EQ(answer["count"], 4);
    EXPECT_EQ(answer["printers"][1].dump(),
              R"({"id":1,"name":"Bar TM-T88","port":"USB002","driver":"EPSON","is_default":false,"width":"80mm",)"
              R"("encoding":"ascii","connection_type":"usb","profile":"epson-42",)"
              R"("profile_source":{"from":"detected","field":"name","text":"Bar TM-T88","word":"TM-T88"}})");
    EXPECT_EQ(answer["printers"][3]["com_port"], "COM4");
    EXPECT_EQ(answer["default_printer_id"], 1);
    EXPECT_EQ(answer["default_printer_width"], "80mm");
    EXPECT_EQ(answer["default_encoding"], "ascii");
    EXPECT_EQ(answer["encoding_info"].dump(),
              R"({"universal_encoding":"ascii","pos58_encoding":"ascii","standard_encoding":"ascii",)"
              R"("force_ascii_for_all":true,"french_conversion":true,)"
              R"("description":"ASCII universel avec conversion française automatique"})");
}

TEST_F(PrinterRoutes, DiagnosticRoutesAnswer404PastTheList) {
    for (const char* path : {"/test-printer/3", "/encoding-test/3", "/test-immediate-cut/3", "/test-printer/0099"}) {
        auto r = get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(json(r)["message"],
                  std::string("Imprimante avec ID ") + (path[14] == '0' ? "99" : "3") + " non trouvée")
            << path;
    }
    EXPECT_TRUE(spooler.jobs().empty());
}

// The answer gives the width and encoding used, and the ticket repeats the width as a line of its
// own, so the paper can be checked against the answer.
TEST_F(PrinterRoutes, TestTicketRoute) {
    auto r = get("/test-printer/1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(json(r).dump(), Json({{"status", "success"},
                                    {"message", "Test d'impression ASCII envoyé à Bar TM-T88"},
                                    {"printer_width", "80mm"},
                                    {"printer_encoding", "ascii"},
                                    {"universal_ascii", true},
                                    {"french_conversion", true},
                                    {"test_type", "ascii_french_conversion"}})
                                  .dump());
    ASSERT_EQ(spooler.jobs().size(), 1u);
    EXPECT_NE(spooler.jobs()[0].data.find("Type: 80mm\n"), std::string::npos);

    r = get("/test-printer/2");
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(json(r)["message"], "Échec du test d'impression sur Cave");
}

// The success answer carries instructions for the person at the printer, since the program cannot
// see whether the cut happened. The failure answer leaves them out and is compared whole.
TEST_F(PrinterRoutes, ImmediateCutRoute) {
    auto r = get("/test-immediate-cut/0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(json(r)["message"], "Test de coupe immédiate envoyé à Caisse");
    EXPECT_EQ(json(r)["instructions"],
              Json::array({"Vérifiez que le reçu se coupe IMMÉDIATEMENT",
                           "Il ne doit PAS attendre un prochain job d'impression",
                           "Si le problème persiste, vérifiez les paramètres de l'imprimante"}));
    EXPECT_EQ(json(r)["test_type"], "immediate_cut_test");
    EXPECT_EQ(json(r)["expected_behavior"], "Le reçu doit se couper automatiquement sans délai");
    ASSERT_EQ(spooler.jobs().size(), 1u);

    r = get("/test-immediate-cut/2");
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(json(r).dump(), R"({"status":"error","message":"Échec du test de coupe immédiate sur Cave"})");
}

// Results are keyed by encoding name and computed without sending a job; the empty job list at the
// end covers both routes.
TEST_F(PrinterRoutes, EncodingRoutesPrintNothing) {
    auto r = get("/encoding-test/0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const Json answer = json(r);
    EXPECT_EQ(answer["printer_name"], "Caisse");
    EXPECT_EQ(answer["encoding_test_results"].size(), 5u);
    EXPECT_EQ(answer["encoding_test_results"]["cp437"]["encoded_length"], 30);
    EXPECT_EQ(answer["recommended_encoding"], "ascii");
    EXPECT_EQ(answer["note"], "ASCII est maintenant l'encodage universel recommandé pour toutes les imprimantes");

    // Set after the server has already answered a request, so the next answer shows that the route
    // reads the setting when it is called and not once at startup.
    SettingGuard no_override("allow_encoding_override", false);
    r = get("/encoding-info");
    ASSERT_TRUE(r);
    const Json info = json(r)["encoding_configuration"];
    EXPECT_EQ(info["allow_override"], false);
    EXPECT_EQ(info["force_ascii_for_all"], true);
    EXPECT_EQ(info["benefits"].size(), 5u);
    EXPECT_EQ(info["conversion_examples"].dump(),
              R"({"café français":"cafe francais","hôtel de luxe":"hotel de luxe","réservation":"reservation",)"
              R"("15,50€":"15,50 EUR","crème brûlée":"creme brulee"})");
    EXPECT_TRUE(spooler.jobs().empty());
}

// Replaces the fixture's three printers for this test. The empty spooler is declared before the
// override, so the override ends first and never points at a destroyed object.
TEST_F(PrinterRoutes, NoPrinterAtAll) {
    FakeSpooler empty;
    platform::ScopedSpoolerOverride use_empty(empty);
    auto r = get("/printers");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(json(r)["count"], 0);
    EXPECT_EQ(json(r)["printers"], Json::array());
    // With an empty list even id 0 is past the end, so both the test route and /print answer 404,
    // not a server error.
    EXPECT_EQ(get("/test-printer/0")->status, 404);
    EXPECT_EQ(post(R"({"type": "raw", "text": "x", "printer_id": 0})")->status, 404);
}

}  // namespace
}  // namespace vellora
