#include "gui/model/test_ticket_model.h"

#include "gui/model/printers_model.h"
#include "gui/model/setting_values.h"

namespace vellora::gui {

TestTarget test_default_target(const Json& settings) {
    const Json* name = find_setting(settings, "default_printer_name");
    // Only an absent or null name is missing: an empty one is tried (and fails).
    if (name == nullptr || name->is_null()) {
        return {std::nullopt, warning_dialog("Aucune imprimante",
                                             "Aucune imprimante par défaut définie.\n"
                                             "Veuillez d'abord définir une imprimante par défaut.")};
    }
    return {display_value(*name), std::nullopt};
}

TestTarget test_selected_target(const std::vector<PrinterRecord>& printers, std::optional<int> selected_id) {
    if (!selected_id) {
        return {std::nullopt, warning_dialog("Aucune sélection", "Veuillez sélectionner une imprimante à tester.")};
    }
    const PrinterRecord* p = find_printer(printers, *selected_id);
    if (p == nullptr || p->name.empty()) return {std::nullopt, printer_not_found_dialog()};
    return {p->name, std::nullopt};
}

Dialog test_result_dialog(const DeliveryOutcome& outcome, const std::string& printer_name) {
    if (!outcome.sent) return error_dialog("Échec du test d'impression sur " + printer_name + ".");
    if (outcome.state == "failed") {
        return error_dialog("Échec du test d'impression sur " + printer_name + " : " + outcome.reason + ".");
    }
    const std::string sent_text = "Test d'impression ASCII envoyé à " + printer_name + ".";
    if (outcome.state != "printed") {
        return warning_dialog("Test ASCII envoyé", sent_text + "\nSa sortie n'a pas pu être confirmée : " +
                                                       (outcome.reason.empty() ? "aucun état reçu" : outcome.reason) +
                                                       ".");
    }
    return information_dialog("Test ASCII réussi", sent_text +
                                                       "\nConversion française appliquée automatiquement.\n"
                                                       "Vérifiez que les accents sont correctement convertis.");
}

std::string progress_text(const std::string& printer_name) { return "Impression ASCII sur " + printer_name + "..."; }

}  // namespace vellora::gui
