// POST /preview, served in this process: the job /print would send, as a PNG
// picture, with /print's validation and error answers, and no printer.
#include <gtest/gtest.h>

#include "../escpos/png_fixture.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/paper.h"
#include "escpos/raster_logo.h"
#include "escpos/text_encoding.h"
#include "platform/fake/spooler_fake.h"
#include "preview/escpos_render.h"
#include "preview/png_writer.h"
#include "receipt/receipt_composer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "test_server.h"
#include "utils/paths.h"

namespace vellora {
namespace {

using testing::SettingGuard;

std::string expected_png(const Bytes& job, const char* width) {
    return encode_png(render_escpos(job, paper_geometry(paper_of(width)).dots).image);
}

// The order of the members matters. The spooler must exist before the override that points at it,
// the directory before the application built in it, and the application before the server that
// serves it. Destruction runs the other way, so the server goes first, while everything it uses is
// still there.
class PreviewRoute : public ::testing::Test {
protected:
    PreviewRoute() : app_(testing::app_in(dir_.path())), server_(app_) {}

    httplib::Result post(const std::string& body, const httplib::Headers& headers = {},
                         const char* content_type = "application/json") {
        return server_.client().Post("/preview", headers, body, content_type);
    }
    static Json json(const httplib::Result& r) { return Json::parse(r->body); }

    // No printer at all: a preview must not need one.
    platform::FakeSpooler spooler;
    testing::LogCapture log;

private:
    platform::ScopedSpoolerOverride spooler_override_{spooler};
    testing::TempDir dir_;
    Application app_;
    testing::TestServer server_;
};

TEST_F(PreviewRoute, AnswersThePictureOfTheJobPrintWouldSend) {
    const Json data = {{"header", {{"business_name", "Le Comptoir"}}},
                       {"items", {{{"name", "Café crème"}, {"price", 3.5}, {"quantity", 2}}}}};
    struct Case {
        Json body;
        Bytes job;
        const char* width;
    };
    SettingGuard default_width("default_printer_width", "80mm");
    const Case cases[] = {
        {{{"printer_width", "58mm"}, {"receipt_type", "food"}, {"data", data}},
         format_receipt(data, "food", "58mm", "ascii", ""),
         "58mm"},
        // Without printer_width, the default width of the settings.
        {{{"data", data}, {"printer_id", 7}}, format_receipt(data, "standard", "80mm", "ascii", ""), "80mm"},
        {{{"type", "raw"}, {"text", "Réservation 12\n"}, {"printer_width", "58mm"}},
         safe_encode_french("Réservation 12\n", "ascii", ""),
         "58mm"},
    };
    for (const Case& c : cases) {
        auto r = post(c.body.dump());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
        EXPECT_TRUE(r->body == expected_png(c.job, c.width)) << c.body.dump();
    }
    EXPECT_TRUE(log.has("INFO", "Requête d'aperçu reçue, type: raw"));
    EXPECT_TRUE(spooler.jobs().empty());
}

// Bodies that fail validation answer 400, while failures met when encoding or composing answer
// 500. In the malformed-body case the text is 24 bytes long, so the reader gives up at byte 25,
// one past its end.
TEST_F(PreviewRoute, RefusesAsPrintDoes) {
    struct Case {
        std::string body;
        int status;
        std::string message;
    };
    // An empty message means that the text is not compared. The width 80 gives the same message as
    // a string and as a number, because the value is shown without quotes. The last body holds
    // 100000 / 30 + 1 = 3334 line feeds; at 30 dots a line that makes 100020 dots, just over the
    // limit.
    const Case cases[] = {
        {"{}", 400, "Aucune donnée reçue"},
        {"null", 400, "Aucune donnée reçue"},
        {R"({"data": {"items": [{"name": "x", "price": "12", "quantity": 1}]}})", 400, "Données invalides"},
        {R"({"type": "raw", "text": 5})", 500, "'text' doit être un texte"},
        {R"({"data": {"items": [], "currency_decimals": null}})", 500, ""},  // composition failure
        // Our own route refuses what it cannot read or draw as a malformed request.
        {R"({"type": "raw", "text": )", 400, "Corps de requête illisible : JSON invalide à l'octet 25"},
        {R"([1, 2])", 400, "le corps de la requête doit être un objet JSON"},
        {R"("x")", 400, "le corps de la requête doit être un objet JSON"},
        {R"({"type": "raw", "text": "x", "printer_width": "80"})", 400,
         "'printer_width' doit être \"58mm\" ou \"80mm\" (reçu: 80)"},
        {R"({"type": "raw", "text": "x", "printer_width": 80})", 400,
         "'printer_width' doit être \"58mm\" ou \"80mm\" (reçu: 80)"},
        {R"({"type": "raw", "text": "x", "printer_width": "80MM"})", 400,
         "'printer_width' doit être \"58mm\" ou \"80mm\" (reçu: 80MM)"},
        {R"({"type": "raw", "text": "x", "printer_width": "100mm"})", 400,
         "'printer_width' doit être \"58mm\" ou \"80mm\" (reçu: 100mm)"},
        // A job longer than any receipt: refused rather than drawn for ever.
        {Json({{"type", "raw"}, {"text", std::string(MAX_PICTURE_HEIGHT / 30 + 1, '\n')}}).dump(), 400,
         "Aperçu impossible: le ticket dépasse 100000 points de hauteur (12,5 m de papier)"},
    };
    for (const Case& c : cases) {
        auto r = post(c.body);
        ASSERT_TRUE(r) << c.body;
        EXPECT_EQ(r->status, c.status) << c.body;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << c.body;
        EXPECT_EQ(json(r)["status"], "error") << c.body;
        if (!c.message.empty()) {
            EXPECT_EQ(json(r)["message"], c.message) << c.body;
        }
    }
    // The general message "Données invalides" comes with the validator's own messages in an errors
    // array, which the table above does not look at.
    EXPECT_EQ(json(post(R"({"data": {"items": [{"name": "x", "price": "12", "quantity": 1}]}})"))["errors"],
              Json::array({"Item 0: 'price' doit être un nombre"}));
    // Two, because just the two 500 cases of the table are logged as errors; the 400 refusals,
    // including the one sent again above, are not.
    EXPECT_EQ(log.count_containing("Erreur lors de l'aperçu: "), 2);
}

// At 80mm the picture is 576 dots wide, which is 48 characters of 12 dots. Fifty characters
// therefore run on to a second line, which gives the one warning and a height of 2 x 30 = 60 dots.
TEST_F(PreviewRoute, AnswersJsonWithThePictureTheJobAndItsWarnings) {
    const Json body = {{"printer_width", "80mm"}, {"type", "raw"}, {"text", std::string(50, 'x') + "\n"}};
    const Bytes job = safe_encode_french(std::string(50, 'x') + "\n", "ascii", "");
    const std::string png = expected_png(job, "80mm");
    // The media type must be recognised whatever its case, anywhere in the list and with a q
    // parameter.
    for (const char* accept : {"application/json", "image/png;q=0.5, Application/JSON", "application/json; q=1"}) {
        auto r = post(body.dump(), {{"Accept", accept}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << accept;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << accept;
        const Json answer = json(r);
        EXPECT_EQ(answer["width"], 576);
        EXPECT_EQ(answer["height"], 60);
        EXPECT_TRUE(decode_base64(answer["png"].get<std::string>()) == png);
        EXPECT_TRUE(decode_base64(answer["job"].get<std::string>()) == job);
        EXPECT_EQ(answer["warnings"],
                  Json::array({"1 ligne dépasse la largeur du papier : l'imprimante continue à la ligne suivante"}));
    }
    // Any other Accept gets the picture, with the number of warnings beside it.
    for (const char* accept : {"", "*/*", "image/png", "application/json;q=0", "application/jsonx"}) {
        // With q=0 a type is explicitly not wanted, and application/jsonx must not pass for JSON
        // because it starts the same way.
        auto r = post(body.dump(), {{"Accept", accept}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/png") << accept;
        EXPECT_TRUE(r->body == png) << accept;
        EXPECT_EQ(r->get_header_value("Vellora-Warnings"), "1") << accept;
    }
    // The header is sent even when there is nothing to warn about, so a caller can read 0 rather
    // than guess from its absence.
    auto r = post(Json({{"type", "raw"}, {"text", "x\n"}}).dump());
    EXPECT_EQ(r->get_header_value("Vellora-Warnings"), "0");
}

TEST_F(PreviewRoute, SaysWhichLogoItLeftOutAndWhy) {
    const std::string png = testing::make_png(40, 12, 1, [](int, int) { return std::vector<std::uint8_t>{0}; });
    // The numbers in the warnings are positions in this list as sent, from 0. Sections 1 and 2 are
    // drawn, so the warnings name 0, 3, 4, 5 and 6; removing a faulty logo must not shift the
    // numbers of those after it.
    const Json sections = Json::array({
        {{"type", "logo"}, {"path", "/etc/logo.png"}},
        {{"type", "text"}, {"text", "Le Comptoir"}},
        {{"type", "logo"}, {"image", testing::base64_encode(png)}},  // drawn
        {{"type", "logo"}, {"image", testing::base64_encode("bonjour")}},
        {{"type", "logo"}, {"image", "iVBORw0KGgo"}},  // a group of four cut short
        {{"type", "logo"}, {"image", "data:image/png;base64"}},
        {{"type", "logo"}, {"image", 12}},
    });
    auto r = post(Json({{"printer_width", "58mm"}, {"data", {{"sections", sections}}}}).dump(),
                  {{"Accept", "application/json"}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const std::string omitted = "Logo de la section ";
    EXPECT_EQ(json(r)["warnings"],
              Json::array({
                  omitted + "0 omis : donné par 'path', un fichier de cette machine, que l'aperçu ne lit jamais",
                  omitted + "3 omis : les données base64 ne sont pas une image reconnue (format inconnu)",
                  omitted + "4 omis : base64 invalide, et un chemin de fichier n'est pas lu ici: 'iVBORw0KGgo'",
                  omitted + "5 omis : data URL sans virgule avant les données",
                  omitted + "6 omis : le champ 'image' n'est pas un texte",
              }));
    // The picture is that of the sections drawn.
    const Json drawn = Json::array({sections[1], sections[2]});
    // Composing the two remaining sections alone must give the very same bytes, so an omitted logo
    // leaves no trace in the job, not even a blank line.
    const Bytes job = format_receipt({{"sections", drawn}}, "standard", "58mm", "ascii", "");
    EXPECT_TRUE(decode_base64(json(r)["job"].get<std::string>()) == job);
    EXPECT_TRUE(log.has("WARNING", "Aperçu : 5 avertissements"));
    EXPECT_FALSE(log.has("WARNING", "manquant"));

    // Many faulty logos: the first fifty in full, the others counted; the header counts them all.
    const Json many(60, {{"type", "logo"}, {"path", "logo.png"}});
    const std::string many_body = Json({{"data", {{"sections", many}}}}).dump();
    const Json answer = json(post(many_body, {{"Accept", "application/json"}}));
    // Sixty faulty logos give fifty messages and one closing line, 51 entries; the closing line,
    // at index 50, counts the other 60 - 50 = 10.
    ASSERT_EQ(answer["warnings"].size(), 51u);
    EXPECT_EQ(answer["warnings"][50], "… et 10 autres avertissements");
    EXPECT_EQ(post(many_body)->get_header_value("Vellora-Warnings"), "60");
}

// The file exists and holds a valid picture, so an unchanged preview cannot be explained by a
// missing or unreadable file.
TEST_F(PreviewRoute, NeverReadsAFileOfThisMachineForTheCaller) {
    // A dark 40 x 12 picture, as a file and embedded.
    const std::string png = testing::make_png(40, 12, 1, [](int, int) { return std::vector<std::uint8_t>{0}; });
    testing::TempDir files;
    const auto file = files.path() / "logo.png";
    testing::write_file(file, png);
    // Sends one text section, followed by the logo unless it is null, and returns the PNG bytes.
    // No Accept header is given, so the body is the picture itself.
    const auto preview = [&](const Json& logo) {
        Json sections = Json::array({{{"type", "text"}, {"text", "Le Comptoir"}}});
        if (!logo.is_null()) sections.push_back(logo);
        auto r = post(Json({{"printer_width", "58mm"}, {"data", {{"sections", sections}}}}).dump());
        EXPECT_EQ(r->status, 200) << r->body;
        return r->body;
    };
    const std::string without_logo = preview(nullptr);
    // The path goes into a JSON body, whose strings must be UTF-8.
    const std::string path = path_to_utf8(file);
    EXPECT_TRUE(preview({{"type", "logo"}, {"path", path}}) == without_logo);
    EXPECT_TRUE(preview({{"type", "logo"}, {"image", path}}) == without_logo);
    EXPECT_TRUE(preview({{"type", "logo"}, {"image", "data:image/png;base64," + path}}) == without_logo);
    // An embedded picture is drawn, and a path beside it changes nothing.
    const std::string embedded = preview({{"type", "logo"}, {"image", testing::base64_encode(png)}});
    // This gives the three equalities above their meaning: the same picture, once really drawn,
    // does change the result.
    EXPECT_FALSE(embedded == without_logo);
    EXPECT_TRUE(preview({{"type", "logo"}, {"image", testing::base64_encode(png)}, {"path", path}}) == embedded);
}

TEST_F(PreviewRoute, GoesThroughTheFrame) {
    // With a key set, the route must refuse a request that lacks it before looking at the body,
    // which is valid here.
    SettingGuard key("api_key", "secret-de-test");
    const std::string body = R"({"type": "raw", "text": "x"})";
    auto r = post(body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    r = post(body, {{"X-API-Key", "secret-de-test"}, {"Origin", "http://localhost:5173"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "http://localhost:5173");
    // A cross-site form post is no JSON body.
    r = post(body, {{"X-API-Key", "secret-de-test"}}, "text/plain");
    ASSERT_TRUE(r);
    // The key is right this time, so the answer is 400 and not 401: a body that is not declared as
    // JSON counts as no body at all.
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(json(r)["message"], "Aucune donnée reçue");
}

}  // namespace
}  // namespace vellora
