#include "receipt/receipt_composer.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "receipt/job_size.h"
#include "receipt/receipt_error.h"
#include "receipt_test_support.h"
#include "support/log_capture.h"

namespace vellora {
namespace {

using testing::dump;
using testing::job_content;
using testing::LogCapture;
using testing::SettingOverride;

// Fixes the encoding to ascii, so the encoding settings and printer names have no say in these
// tests. Without a width the configured default applies.
Bytes compose(const char* json, std::string_view type = "standard", std::optional<std::string_view> width = {}) {
    return format_receipt(Json::parse(json), type, width, "ascii");
}

TEST(Composer, EmptyReceiptIsTheBareFrame) {
    const Bytes job = format_receipt(Json::object(), "standard", std::nullopt, "ascii");
    // The length 25 is given because the cut commands contain zero bytes, at which a plain C
    // string would end. The frame is reset, code page, one line of feed and the code page again,
    // then three line feeds, five more lines and two cut commands.
    EXPECT_EQ(job, std::string("\x1b\x40\x1b\x74\x0e\x1b\x64\x01"
                               "\x1b\x74\x0e"
                               "\n\n\n"
                               "\x1b\x64\x05\x1d\x56\x41\x00\x1d\x56\x42\x00",
                               25));
}

TEST(Composer, HeaderBlockInOrderWithWidthCuts) {
    // The raw string uses the delimiter J because a value ends in a bracket followed by a quote,
    // which would close a plain R"( string early.
    const Bytes job = compose(R"J({
        "header": {"business_name": "Le Relais du Plateau et du Port", "address": "12 avenue de la République, Abidjan",
                   "phone": 2250102030405, "receipt_number": "R-2024-000000000000000123456789",
                   "date": "lundi 15 janvier 2024 à 12:30:45 (heure locale)"},
        "client_info": "Client: Mme Aya Kouassi, chambre 204 bis"})J");
    // A label counts towards the 32 columns: "Reçu #: " takes 8, so 21 characters of the number
    // and the three dots are left. The phone is given as a JSON number and prints as its digits.
    // The client line is cut in the same way as the address.
    EXPECT_EQ(job_content(job),
              "[ESC a 1][ESC E 1][ESC ! 16]Le Relais du Plateau et du Port[LF]\n"  // 31: whole
              "[ESC ! 0][ESC E 0][ESC a 1]12 avenue de la République, A...[LF]\n"
              "[ESC a 1]Tél: 2250102030405[LF]\n"
              "[ESC a 1][ESC E 1]REÇU[LF]\n"
              "[ESC E 0][ESC a 0]Reçu #: R-2024-00000000000000...[LF]\n"
              // Printed whole: broken at a blank, not cut.
              "Date: lundi 15 janvier 2024 à[LF]\n"
              "12:30:45 (heure locale)[LF]\n"
              "Client: Mme Aya Kouassi, cham...[LF]\n");
}

TEST(Composer, WidthCutAtThirtyTwoAndFortyEightColumns) {
    struct Case {
        std::optional<std::string_view> width;
        std::size_t length;
        std::string printed;
    };
    const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // A text of exactly the paper's width stays whole. One character more is cut to the width less
    // three, plus dots: 33 becomes 29 + 3 and 49 becomes 45 + 3. Width names match exactly, so
    // "80MM" and "112mm" fall back to 32 columns.
    const Case cases[] = {
        {"58mm", 32, abc.substr(0, 32)},
        {"58mm", 33, abc.substr(0, 29) + "..."},
        {"80mm", 48, abc.substr(0, 48)},
        {"80mm", 49, abc.substr(0, 45) + "..."},
        {"80MM", 33, abc.substr(0, 29) + "..."},
        {"112mm", 33, abc.substr(0, 29) + "..."},
        {std::nullopt, 33, abc.substr(0, 29) + "..."},  // the setting's default, 58mm
    };
    for (const Case& c : cases) {
        // The address is the only header member here, so it is the first thing printed and can be
        // checked as a prefix.
        Json data = {{"header", {{"address", abc.substr(0, c.length)}}}};
        const std::string content = job_content(format_receipt(data, "standard", c.width, "ascii"));
        EXPECT_TRUE(content.starts_with("[ESC a 1]" + c.printed + "[LF]\n")) << content;
    }
}

TEST(Composer, TypeTitleRule) {
    struct Case {
        std::string_view type;
        Json header;
        const char* title;
    };
    const Case cases[] = {
        {"hotel", {{"order_type", "SUR PLACE"}}, "RÉSERVATION"},
        {"mixed", {{"receipt_number", "ORD-1"}}, "RÉSERVATION & CONSO"},
        {"standard", {{"order_type", "À EMPORTER"}, {"receipt_number", "ORD-1"}}, "À EMPORTER"},
        {"standard", {{"receipt_number", "RES-9"}}, "RÉSERVATION"},
        {"food", {{"receipt_number", "ORD-9"}}, "COMMANDE"},
        {"drink", {{"receipt_number", "HTL-9"}}, "HÔTEL"},
        {"standard", {{"receipt_number", "ord-9"}}, "REÇU"},
        {"standard", {{"receipt_number", "X"}, {"order_type", ""}}, "REÇU"},
        {"autre", {{"date", "hier"}}, "REÇU"},
    };
    for (const Case& c : cases) {
        const std::string content = job_content(format_receipt({{"header", c.header}}, c.type, "58mm", "ascii"));
        EXPECT_NE(content.find(std::string("[ESC a 1][ESC E 1]") + c.title + "[LF]\n[ESC E 0][ESC a 0]"),
                  std::string::npos)
            << c.type << " " << c.header.dump() << "\n"
            << content;
    }
}

// An empty header drops the whole header block and the client line with it. The room text has its
// own block: it is split into lines, each is trimmed, no-break space included, and blank ones are
// dropped. Five line breaks and blanks thus leave two lines, closed by a rule of 32 dashes and
// ended with CR LF.
TEST(Composer, NoHeaderBlockForAnEmptyHeaderButRoomLinesStill) {
    const Bytes job = compose(R"({"header": {}, "client_info": "M. X",
                                  "room_info": "Chambre 12\n\n   Vue mer \u00a0\r\n\t\n"})");
    EXPECT_EQ(job_content(job),
              "Chambre 12[CR][LF]\n"
              "Vue mer[CR][LF]\n"
              "--------------------------------[CR][LF]\n");
}

TEST(Composer, PaymentChangeAndClosingLines) {
    const Bytes job = compose(R"J({
        "footer": {"payment_method": "Mobile Money (Orange, MTN, Moov, Wave)", "payment_status": "Payé",
                   "thank_you_message": "Merci de votre visite !", "website": "www.exemple.ci"},
        "change_info": {"formatted_amount": "12 500 FCFA rendus sur un billet de 20 000 FCFA",
                        "status_text": "Rendue", "change_given": true, "change_given_at": "15/01/2024 12:31"}})J");
    // The blocks come in a fixed order: payment lines, change block, closing lines. The payment
    // method is cut to 32 columns, while the amount wraps: "Montant: 12 500 FCFA rendus sur" takes
    // 31, and " un" would make it 34. "Rendue le" needs both change_given and its date.
    EXPECT_EQ(job_content(job),
              "Mode: Mobile Money (Orange, M...[LF]\n"
              "Payé[LF]\n"
              "[LF]\n"
              "================================[LF]\n"
              "[ESC E 1][ESC a 1]INFORMATION MONNAIE[LF]\n"
              "[ESC E 0][ESC a 0]================================[LF]\n"
              // Broken at a blank, never between the groups of a number.
              "Montant: 12 500 FCFA rendus sur[LF]\n"
              "un billet de 20 000 FCFA[LF]\n"
              "[ESC E 1]Statut: Rendue[LF]\n"
              "[ESC E 0]Rendue le: 15/01/2024 12:31[LF]\n"
              "================================[LF]\n"
              "[LF]\n"
              "[ESC a 1]Merci de votre visite ![LF]\n"
              "www.exemple.ci[LF]\n");
}

// Here change_given is true but its date is missing, so no "Rendue le" line appears. Amount and
// status text are absent and leave no empty labels. The pending status alone brings the warning.
TEST(Composer, PendingChangeAndMissingGivenDate) {
    EXPECT_EQ(job_content(compose(R"({"change_info": {"status": "pending", "change_given": true}})")),
              "[LF]\n================================[LF]\n"
              "[ESC E 1][ESC a 1]INFORMATION MONNAIE[LF]\n"
              "[ESC E 0][ESC a 0]================================[LF]\n"
              "[LF]\n"
              "[ESC a 1][ESC E 1]!!! ATTENTION !!![LF]\n"
              "MONNAIE À RENDRE[LF]\n"
              "[ESC E 0][ESC a 0]================================[LF]\n");
}

TEST(Composer, CurrencyAndDecimalsSettling) {
    const char* items = R"("items": [{"name": "Jus", "price": 1.5}])";
    struct Case {
        std::string extra;
        std::string total_line;
    };
    const std::string total = "TOTAL:      ";  // then the amount right-aligned in 12
    const Case cases[] = {
        {R"("currency": "")", total + std::string(11, ' ') + "2 XAF"},  // empty: the setting; 1.5 rounds to even
        {R"("currency": "EUR", "currency_decimals": " 2 ")", total + std::string(8, ' ') + "1,50 EUR"},
        {R"("currency_decimals": 2.9)", total + std::string(8, ' ') + "1,50 XAF"},
        {R"("currency": 100)", total + std::string(11, ' ') + "2 100"},
    };
    SettingOverride currency("currency", "XAF");
    for (const Case& c : cases) {
        std::string json = "{";
        json += items;
        json += ',';
        json += c.extra;
        json += '}';
        const std::string content = job_content(compose(json.c_str()));
        EXPECT_NE(content.find("[ESC E 1]" + c.total_line + "[LF]\n"), std::string::npos) << c.extra << "\n" << content;
    }
    SettingOverride decimals("currency_decimals", 3);
    EXPECT_NE(job_content(compose(R"({"items": [{"price": 1.5}]})")).find(total + std::string(7, ' ') + "1,500 XAF"),
              std::string::npos);
}

TEST(Composer, EncodingSettling) {
    SettingOverride pos58("pos58_encoding", "cp850");
    SettingOverride standard("standard_encoding", "latin1");
    SettingOverride fallback("default_encoding", "cp437");
    struct Case {
        std::optional<std::string_view> encoding, printer;
        const char* codepage;
    };
    const Case cases[] = {
        {"ascii", "POS-58 Bar", "[ESC t 14]"},       {"CP850", std::nullopt, "[ESC t 2]"},
        {"auto", "POS-58 Bar", "[ESC t 2]"},         {std::nullopt, "mypos58", "[ESC t 2]"},
        {std::nullopt, "EPSON TM-T20", "[ESC t 3]"}, {"auto", std::nullopt, "[ESC t 0]"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const Bytes job = format_receipt(Json::object(), "standard", "58mm", c.encoding, c.printer);
        EXPECT_EQ(dump(job.substr(8, 3)), c.codepage) << c.encoding.value_or("none") << " " << c.printer.value_or("");
        EXPECT_EQ(log.count_containing("Imprimante: "), c.printer ? 1 : 0);
    }
}

TEST(Composer, LogsTheSettledParameters) {
    LogCapture log;
    format_receipt(Json::object(), "food", "80mm", "cp858", "Caisse 1");
    EXPECT_TRUE(log.has("INFO", "Formatage reçu: type=food, largeur=80mm, encodage=cp858"));
    EXPECT_TRUE(log.has("INFO", "Imprimante: Caisse 1"));
}

TEST(Composer, UnknownTypeWarnsAndPrintsTheStandardBody) {
    LogCapture log;
    const std::string content = job_content(compose(R"({"items": [{"name": "Thé", "price": 500}]})", "livraison"));
    EXPECT_TRUE(log.has("WARNING", "Type de reçu inconnu: livraison, utilisation du format standard"));
    // Without a header the item table is the first thing printed, so its heading as a prefix shows
    // that the standard body was used.
    EXPECT_TRUE(content.starts_with("[ESC E 1]Art.  Qté Px    Total[LF]\n")) << content;
}

TEST(Composer, FailuresAreLoggedOnceAndPassedOnInFrench) {
    struct Case {
        const char* json;
        const char* type;
        const char* message;
    };
    const Case cases[] = {
        {R"({"currency_decimals": null})", "standard",
         "Le champ 'currency_decimals' doit être un nombre entier (reçu: null)"},
        {R"({"currency_decimals": "2.5"})", "standard",
         R"(Le champ 'currency_decimals' doit être un nombre entier (reçu: "2.5"))"},
        {R"({"header": {"business_name": 12}})", "standard", "Le champ 'business_name' doit être un texte (reçu: 12)"},
        {R"({"header": {"receipt_number": 12}})", "standard",
         "Le champ 'receipt_number' doit être un texte (reçu: 12)"},
        {R"({"header": "Chez Paul"})", "standard", R"(Le champ 'header' doit être un objet (reçu: "Chez Paul"))"},
        {R"({"footer": [1]})", "standard", "Le champ 'footer' doit être un objet (reçu: [1])"},
        {R"({"change_info": 5})", "standard", "Le champ 'change_info' doit être un objet (reçu: 5)"},
        {R"({"room_info": ["Chambre 1"]})", "standard",
         R"(Le champ 'room_info' doit être un texte (reçu: ["Chambre 1"]))"},
        {R"({"header": {"phone": {"fixe": 1}}})", "standard",
         R"(Le champ 'phone' doit être un texte ou un nombre (reçu: {"fixe":1}))"},
        {R"({"items": [{"name": "Jus", "quantity": 1.5}]})", "standard",
         "Quantité invalide pour l'article 'Jus': 1.5 (un nombre entier est attendu)"},
        {R"({"items": [{"name": null}]})", "standard", "Le champ 'name' doit être un texte (reçu: null)"},
        {R"({"items": "Jus"})", "standard", "Le champ 'items' doit être une liste d'articles"},
        {R"({"items": [{"price": 1}], "currency_decimals": -1})", "standard",
         "Nombre de décimales invalide pour un montant: -1"},
        {R"({"stats": {"discount_amount": "5"}})", "hotel",
         R"(Le champ 'discount_amount' doit être un nombre (reçu: "5"))"},
        {R"({"sections": {"type": "text"}})", "standard", "Le champ 'sections' doit être une liste de sections"},
        {R"({"sections": [{"type": "text"}, "texte"]})", "standard",
         R"(Chaque section doit être un objet (reçu: "texte"))"},
        {R"([1, 2])", "standard", "Les données du reçu doivent être un objet JSON (reçu: [1,2])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        try {
            format_receipt(Json::parse(c.json), c.type, "58mm", "ascii");
            ADD_FAILURE() << "no failure";
        } catch (const ReceiptError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(log.count_containing("Erreur lors du formatage du reçu: "), 1);
            EXPECT_TRUE(log.has("ERROR", std::string("Erreur lors du formatage du reçu: ") + c.message));
        }
    }
}

TEST(Composer, ValuesThatAreNotCheckedWhereUnused) {
    // Each receipt prints as the same one with the unused value left out or valid:
    // the order type is not printed for hotel receipts, the free layout ignores
    // the fixed blocks, and the client line belongs to the header block.
    const std::pair<const char*, const char*> same[][2] = {
        {{R"({"header": {"order_type": 5}})", "hotel"}, {R"({"header": {"order_type": "SUR PLACE"}})", "hotel"}},
        {{R"({"sections": [], "header": "x", "footer": 1})", "standard"}, {R"({"sections": []})", "standard"}},
        {{R"({"client_info": 5})", "standard"}, {R"({})", "standard"}},
    };
    // Each entry pairs a receipt holding an unused, wrongly typed value with a plain one, and both
    // carry the type to compose them as.
    for (const auto& [unchecked, plain] : same) {
        SCOPED_TRACE(unchecked.first);
        // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its
        // own, where a variable would be lost before the comparison.
        Bytes job;
        ASSERT_NO_THROW(job = format_receipt(Json::parse(unchecked.first), unchecked.second, "58mm", "ascii"));
        EXPECT_EQ(dump(job), dump(format_receipt(Json::parse(plain.first), plain.second, "58mm", "ascii")));
    }
}

// Receipts that would compose to more than MAX_JOB_BYTES, each by another road.
TEST(Composer, JobLargerThanTheBoundFailsTheWholeComposition) {
    const std::string mega(1 << 20, 'x');
    Json separator = {{"sections", {{{"type", "separator"}, {"char", mega}}, {{"type", "text"}, {"text", "fin"}}}}};
    Json feeds = {{"sections", Json::array()}};
    for (int i = 0; i < 17 * 1024; ++i) feeds["sections"].push_back({{"type", "feed"}, {"lines", 1000}});
    std::string many_lines;
    for (int i = 0; i < (17 << 20) / 8; ++i) many_lines += "abcdefg\n";
    Json text_lines = {{"sections", {{{"type", "text"}, {"text", many_lines}}}}};
    // 1000 columns of at least 3 blanks: each empty row prints about 4000 bytes.
    Json table = {{"type", "table"}, {"columns", Json::array()}, {"rows", Json::array()}};
    for (int i = 0; i < 1000; ++i) table["columns"].push_back("a");
    for (int i = 0; i < 5000; ++i) table["rows"].push_back(Json::array());
    const Json tables = {{"sections", {table}}};
    Json room = {{"room_info", std::string(17 << 20, 'r')}};

    const std::pair<const char*, const Json*> cases[] = {{"separator of 1 MB", &separator},
                                                         {"feed sections", &feeds},
                                                         {"text of many lines", &text_lines},
                                                         {"table rows", &tables},
                                                         {"room line", &room}};
    for (const auto& [name, receipt] : cases) {
        LogCapture log;
        try {
            (void)format_receipt(*receipt, "standard", "80mm", "ascii");
            ADD_FAILURE() << name << ": composed";
        } catch (const JobTooLarge& e) {
            EXPECT_EQ(std::string(e.what()), "Le ticket dépasse la taille maximale de 16 Mo une fois composé");
            EXPECT_TRUE(log.has("ERROR", std::string("Erreur lors du formatage du reçu: ") + e.what())) << name;
            EXPECT_EQ(log.count_containing("Erreur section"), 0) << name;  // not caught as one section's failure
        }
    }
}

TEST(Composer, LargeJobBelowTheBoundComposes) {
    // 12 MB of text lines: large, but allowed.
    std::string lines;
    // 262,144 lines of 48 bytes, line feed included, make 12,582,912 bytes. 47 characters fit the
    // 48 columns of 80mm paper, so no line has to be broken.
    for (int i = 0; i < 256 * 1024; ++i) lines += std::string(47, '=') + '\n';
    const Json receipt = {{"sections", {{{"type", "text"}, {"text", lines}}}}};
    const Bytes job = format_receipt(receipt, "standard", "80mm", "ascii");
    // The lower limit shows that the text really was printed: a job that had dropped the section
    // would also pass the upper one.
    EXPECT_GT(job.size(), 12'000'000u);
    EXPECT_LE(job.size(), MAX_JOB_BYTES);
}

}  // namespace
}  // namespace vellora
