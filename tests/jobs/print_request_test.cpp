// The validation of a print request's body, message by message.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "jobs/print_request.h"

namespace vellora::jobs {
namespace {

const std::string VALID_TYPES =
    "['barcode', 'cut', 'drawer', 'feed', 'header', 'keyvalue', 'logo', 'qr', 'separator', 'table', 'text']";

TEST(ValidatePrintRequest, ReportsEveryMessageInCheckOrder) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"({"type": "receipt", "data": {"items": []}})", {}},
        {R"({"data": {"items": [{"name": "Cafe", "price": 2.5, "quantity": true}]}})", {}},
        {R"({"type": "raw", "text": "Bonjour"})", {}},
        {R"({"type": "pdf"})", {"Type 'pdf' non supporté. Utiliser 'receipt' ou 'raw'"}},
        {R"({"type": null})", {"Type 'None' non supporté. Utiliser 'receipt' ou 'raw'"}},
        {R"({"type": "raw"})", {"Champ 'text' requis pour le type 'raw'"}},
        {R"({"type": "raw", "text": ""})", {"Champ 'text' requis pour le type 'raw'"}},
        {R"({"type": "raw", "text": 0})", {"Champ 'text' requis pour le type 'raw'"}},
        {R"({"printer_id": 0})", {"Champ 'data' manquant"}},
        {R"({"data": null})", {"Champ 'data' manquant"}},
        {R"({"data": [1]})", {"'data' doit être un objet JSON"}},
        {R"({"data": {"items": {}}})", {"'data.items' doit être une liste"}},
        {R"({"data": {"items": [3, {}, {"name": "x", "price": "12", "quantity": null}]}})",
         {"Item 0: doit être un objet JSON", "Item 1: champ 'name' manquant", "Item 1: champ 'price' manquant",
          "Item 1: champ 'quantity' manquant", "Item 2: 'price' doit être un nombre",
          "Item 2: 'quantity' doit être un nombre"}},
        // With sections, items are not looked at.
        {R"({"data": {"sections": [], "items": "rien"}})", {}},
        {R"({"data": {"sections": {}}})", {"'data.sections' doit être une liste"}},
        {R"({"data": {"sections": ["x", {"type": "table"}, {"type": "keyvalue"}, {"type": "logo", "image": ""},
                                    {"type": "logo", "path": "/tmp/logo.png"}, {}, {"type": "pdf417"}]}})",
         {"Section 0: doit être un objet JSON", "Section 1 (table): 'columns' manquant",
          "Section 1 (table): 'rows' manquant", "Section 2 (keyvalue): 'rows' manquant",
          "Section 3 (logo): champ 'image' (base64) ou 'path' requis",
          "Section 5: type 'None' inconnu. Types valides: " + VALID_TYPES,
          "Section 6: type 'pdf417' inconnu. Types valides: " + VALID_TYPES}},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(validate_print_request(Json::parse(body)), expected) << body;
    }
}

// Drawer pulses, QR codes and barcodes: one message per problem.
TEST(ValidatePrintRequest, CodeSectionsAndMembersGetOneMessagePerProblem) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"({"data": {"sections": [{"type": "drawer"}, {"type": "drawer", "pin": 5, "on_ms": 500, "off_ms": 50}]}})",
         {}},
        {R"({"data": {"sections": [{"type": "drawer", "pin": "2", "on_ms": 49, "off_ms": 250.5}]}})",
         {"Section 0 (drawer): 'pin' doit valoir 2 ou 5 (reçu: \"2\")",
          "Section 0 (drawer): 'on_ms' doit être un nombre entier de 50 à 500 (reçu: 49)",
          "Section 0 (drawer): 'off_ms' doit être un nombre entier de 50 à 500 (reçu: 250.5)"}},
        {R"({"data": {"open_drawer": true}})", {}},
        {R"({"render": "image", "data": {"sections": [{"type": "qr", "data": "https://ex.ci", "size": 16,
                                                        "error_correction": "H", "align": "left", "render": "native"}]}})",
         {}},
        {R"({"render": "picture", "data": {"sections": [{"type": "qr", "size": 0, "error_correction": "X",
                                                          "align": "middle", "render": "bitmap"}]}})",
         {"'render' doit valoir 'native' ou 'image' (reçu: picture)",
          "Section 0 (qr): champ 'data' requis (texte non vide)",
          "Section 0 (qr): 'size' doit être un nombre entier de 1 à 16 (reçu: 0)",
          "Section 0 (qr): 'error_correction' doit valoir 'L', 'M', 'Q' ou 'H' (reçu: \"X\")",
          "Section 0 (qr): 'align' doit valoir 'left', 'center' ou 'right' (reçu: \"middle\")",
          "Section 0 (qr): 'render' doit valoir 'native' ou 'image' (reçu: \"bitmap\")"}},
        {R"({"data": {"sections": [{"type": "qr", "data": 42, "size": 17}]}})",
         {"Section 0 (qr): 'data' doit être un texte (reçu: 42)",
          "Section 0 (qr): 'size' doit être un nombre entier de 1 à 16 (reçu: 17)"}},
        {R"({"data": {"qr": {"data": "x"}}})", {}},
        {R"({"data": {"sections": [{"type": "barcode", "format": "code128", "data": "BK-2024-{17}"},
                                   {"type": "barcode", "format": "ean13", "data": "5901234123457", "height": 24,
                                    "width": 6, "hri": "above", "align": "right", "render": "image"},
                                   {"type": "barcode", "format": "upca", "data": "03600029145"},
                                   {"type": "barcode", "format": "itf", "data": "0012"},
                                   {"type": "barcode", "format": "code39", "data": "RES 42-B"}]}})",
         {}},
        {R"({"data": {"sections": [{"type": "barcode", "data": "1"},
                                   {"type": "barcode", "format": "pdf417", "data": "1"},
                                   {"type": "barcode", "format": "ean13", "data": "59012341234AB"},
                                   {"type": "barcode", "format": "ean13", "data": "5901234123456"},
                                   {"type": "barcode", "format": "ean8", "data": "123"},
                                   {"type": "barcode", "format": "itf", "data": "123"},
                                   {"type": "barcode", "format": "code39", "data": "res-42"},
                                   {"type": "barcode", "format": "code128", "data": "Crème", "height": 23, "width": 7,
                                    "hri": "both"}]}})",
         {"Section 0 (barcode): champ 'format' requis",
          "Section 1 (barcode): format \"pdf417\" inconnu. Formats valides: ['code128', 'code39', 'ean13', 'ean8', "
          "'itf', 'upca']",
          "Section 2 (barcode): 'data' doit contenir 12 ou 13 chiffres pour ean13",
          "Section 3 (barcode): clé de contrôle fausse pour ean13: 6 au lieu de 7",
          "Section 4 (barcode): 'data' doit contenir 7 ou 8 chiffres pour ean8",
          "Section 5 (barcode): 'data' doit contenir un nombre pair de chiffres (au plus 254) pour itf",
          "Section 6 (barcode): 'data' doit être fait de chiffres, de lettres majuscules, d'espaces et de - . $ / + % "
          "(au plus 255) pour code39",
          "Section 7 (barcode): 'data' doit être fait de caractères ASCII imprimables (au plus 253) pour code128",
          "Section 7 (barcode): 'height' doit être un nombre entier de 24 à 255 (reçu: 23)",
          "Section 7 (barcode): 'width' doit être un nombre entier de 2 à 6 (reçu: 7)",
          "Section 7 (barcode): 'hri' doit valoir 'none', 'above' ou 'below' (reçu: \"both\")"}},
        {R"({"data": {"qr": "https://ex.ci"}})", {"'data.qr' doit être un objet (reçu: \"https://ex.ci\")"}},
        {R"({"data": {"qr": {"size": 2.5}}})",
         {"'data.qr': champ 'data' requis (texte non vide)",
          "'data.qr': 'size' doit être un nombre entier de 1 à 16 (reçu: 2.5)"}},
        {R"({"data": {"open_drawer": "oui"}})",
         {"'data.open_drawer' doit être true, false ou un objet (reçu: \"oui\")"}},
        {R"({"data": {"open_drawer": {"pin": 1, "off_ms": 501}}})",
         {"'data.open_drawer': 'pin' doit valoir 2 ou 5 (reçu: 1)",
          "'data.open_drawer': 'off_ms' doit être un nombre entier de 50 à 500 (reçu: 501)"}},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(validate_print_request(Json::parse(body)), expected) << body;
    }
    // Text longer than version 40 holds at the chosen level.
    Json body = {
        {"data", {{"sections", {{{"type", "qr"}, {"data", std::string(1274, 'a')}, {"error_correction", "H"}}}}}}};
    EXPECT_EQ(validate_print_request(body),
              std::vector<std::string>{"Section 0 (qr): 'data' trop long pour un QR code de niveau H (1274 octets; la "
                                       "version 40 en contient au plus 1273)"});
    body["data"]["sections"][0]["error_correction"] = "L";
    EXPECT_EQ(validate_print_request(body), std::vector<std::string>{});
}

TEST(ValidatePrintRequest, ShowsTheFirst50MessagesThenCountsTheRest) {
    Json body = {{"data", {{"items", Json::array()}}}};
    for (int i = 0; i < 100'000; ++i) body["data"]["items"].push_back(Json::object());  // 3 messages each
    const auto errors = validate_print_request(body);
    ASSERT_EQ(errors.size(), MAX_SHOWN_ERRORS + 1);
    EXPECT_EQ(errors[0], "Item 0: champ 'name' manquant");
    EXPECT_EQ(errors[49], "Item 16: champ 'price' manquant");
    EXPECT_EQ(errors[50], "… et 299950 autres erreurs non affichées");

    body["data"]["items"] = Json::array();
    for (int i = 0; i < 17; ++i) body["data"]["items"].push_back(Json::object());  // 51 messages
    EXPECT_EQ(validate_print_request(body).back(), "… et 1 autre erreur non affichée");
}

}  // namespace
}  // namespace vellora::jobs
