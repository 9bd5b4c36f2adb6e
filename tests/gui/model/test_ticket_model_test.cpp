// The test ticket without a window: which printer it goes to and what its
// result says.
#include "gui/model/test_ticket_model.h"

#include <gtest/gtest.h>

#include "gui/model/printers_model.h"
#include "printer_records.h"

namespace vellora::gui {
namespace {

using Kind = Dialog::Kind;

TEST(TestTicket, ChoosesThePrinterOrTheDialog) {
    const Dialog no_default{
        Kind::warning, "Aucune imprimante",
        "Aucune imprimante par défaut définie.\nVeuillez d'abord définir une imprimante par défaut."};
    EXPECT_EQ(test_default_target(Json::object()).dialog, no_default);
    EXPECT_EQ(test_default_target({{"default_printer_name", nullptr}}).dialog, no_default);
    // An empty saved name is not missing: the test runs with it.
    EXPECT_EQ(test_default_target({{"default_printer_name", ""}}).printer_name, "");
    EXPECT_EQ(test_default_target({{"default_printer_name", "Caisse"}}).printer_name, "Caisse");

    const std::vector<PrinterRecord> printers = {printer(0, "Bar"), printer(1, "Caisse")};
    EXPECT_EQ(test_selected_target(printers, std::nullopt).dialog,
              (Dialog{Kind::warning, "Aucune sélection", "Veuillez sélectionner une imprimante à tester."}));
    EXPECT_EQ(test_selected_target(printers, 2).dialog, (Dialog{Kind::error, "Erreur", "Imprimante introuvable."}));
    EXPECT_EQ(test_selected_target(printers, 1).printer_name, "Caisse");

    EXPECT_EQ(printers_error_dialog("spooler arrêté"),
              (Dialog{Kind::error, "Erreur", "Impossible de récupérer les imprimantes: spooler arrêté"}));
}

DeliveryOutcome delivered(bool sent, std::string state = "", std::string reason = "") {
    DeliveryOutcome outcome;
    outcome.sent = sent;
    outcome.state = std::move(state);
    outcome.reason = std::move(reason);
    return outcome;
}

// Success is said only of a ticket known to have come out.
TEST(TestTicket, TheResultSaysWhatBecameOfTheTicket) {
    const std::string sent_line = "Test d'impression ASCII envoyé à Bar.";
    const struct {
        DeliveryOutcome outcome;
        Dialog dialog;
    } cases[] = {
        {delivered(true, "printed", "travail transmis en entier à l'imprimante"),
         {Kind::information, "Test ASCII réussi",
          sent_line + "\nConversion française appliquée automatiquement.\n"
                      "Vérifiez que les accents sont correctement convertis."}},
        {delivered(false), {Kind::error, "Erreur", "Échec du test d'impression sur Bar."}},
        {delivered(false, "failed", "envoi impossible: imprimante introuvable"),
         {Kind::error, "Erreur", "Échec du test d'impression sur Bar."}},
        {delivered(true, "failed", "papier épuisé"),
         {Kind::error, "Erreur", "Échec du test d'impression sur Bar : papier épuisé."}},
        {delivered(true, "failed", "travail abandonné par le spouleur (file d'attente arrêtée)"),
         {Kind::error, "Erreur",
          "Échec du test d'impression sur Bar : travail abandonné par le spouleur (file d'attente arrêtée)."}},
        {delivered(true, "unknown", "le travail attend encore dans la file"),
         {Kind::warning, "Test ASCII envoyé",
          sent_line + "\nSa sortie n'a pas pu être confirmée : le travail attend encore dans la file."}},
        {delivered(true),
         {Kind::warning, "Test ASCII envoyé", sent_line + "\nSa sortie n'a pas pu être confirmée : aucun état reçu."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test_result_dialog(c.outcome, "Bar"), c.dialog) << c.outcome.state << " " << c.outcome.reason;
    }
}

}  // namespace
}  // namespace vellora::gui
