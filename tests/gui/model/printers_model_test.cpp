// The printers page's rules, without a window: table rows, selection, each
// printer's state, and what making one the default writes.
#include "gui/model/printers_model.h"

#include <gtest/gtest.h>

#include "device/spooler_status.h"
#include "printer_records.h"
#include "utils/config.h"

namespace vellora::gui {
namespace {

using Kind = Dialog::Kind;

TEST(PrinterRows, StatusAndDefaultRowFollowTheSavedIdOnly) {
    // Printer 1 is the system's default printer.
    const std::vector<PrinterRecord> printers = {printer(0, "Bar"), printer(1, "Caisse", true),
                                                 printer(2, "Cuisine", false, "", "")};
    struct Case {
        Json default_id;
        std::vector<std::string> statuses;
        std::optional<std::size_t> selected_row;
    };
    const Case cases[] = {
        {nullptr, {"Disponible", "Système", "Disponible"}, std::nullopt},
        {0, {"Par défaut", "Système", "Disponible"}, 0},
        {1, {"Disponible", "Par défaut", "Disponible"}, 1},            // "Par défaut" wins over "Système"
        {7, {"Disponible", "Système", "Disponible"}, std::nullopt},    // beyond the list
        {"1", {"Disponible", "Système", "Disponible"}, std::nullopt},  // not a whole number
    };
    for (const auto& c : cases) {
        const Json settings = {{"default_printer_id", c.default_id}};
        const auto rows = printer_rows(printers, settings);
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].values[1], c.statuses[i]) << c.default_id;
        EXPECT_EQ(default_row(rows, settings), c.selected_row) << c.default_id;
    }
    const auto rows = printer_rows(printers, Json::object());
    EXPECT_EQ(rows[2].values, (std::vector<std::string>{"Cuisine", "Disponible", "58mm", "ascii", "USB003", "2"}));
}

TEST(PrinterRows, MatchByIdWhateverTheNameWhenTheListChangesOrder) {
    const Json settings = {{"default_printer_id", 1}, {"default_printer_name", "Caisse"}};
    const auto rows = printer_rows({printer(0, "Caisse"), printer(1, "Bar")}, settings);
    ASSERT_EQ(default_row(rows, settings), 1u);
    EXPECT_EQ(rows[1].values[0], "Bar");
    EXPECT_EQ(rows[1].values[1], "Par défaut");
}

TEST(Selection, ReadsTheHiddenIdOfACompleteRow) {
    const std::pair<std::vector<std::string>, std::optional<int>> cases[] = {
        {{"Bar", "Disponible", "58mm", "ascii", "USB001", "4"}, 4},
        {{"Bar", "Disponible", "58mm", "ascii", "USB001"}, std::nullopt},
        {{"Bar", "Disponible", "58mm", "ascii", "USB001", "x"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [values, id] : cases) EXPECT_EQ(row_printer_id(values), id) << values.size();
}

TEST(SetDefaultPrinter, SavesTheThreeKeysOfTheChosenRecordOnly) {
    const std::vector<PrinterRecord> printers = {printer(0, "Bar", false, "80mm", "cp858"),
                                                 printer(1, "Cuisine", false, "", "")};
    const Json settings = default_config();

    auto outcome = set_default_printer(settings, printers, 0);
    EXPECT_EQ(outcome.changes,
              (Json{{"default_printer_id", 0}, {"default_printer_name", "Bar"}, {"default_printer_width", "80mm"}}));
    EXPECT_EQ(outcome.dialog, (Dialog{Kind::information, "Imprimante par défaut",
                                      "Bar définie comme imprimante par défaut.\nLargeur détectée: 80mm\n"
                                      "Encodage: cp858 (ASCII universel)\nConversion française automatique activée."}));

    // A record without width or encoding: 58mm is saved, ascii is quoted.
    outcome = set_default_printer(settings, printers, 1);
    EXPECT_EQ(outcome.changes["default_printer_width"], "58mm");
    EXPECT_NE(outcome.dialog.text.find("Encodage: ascii (ASCII universel)"), std::string::npos);
}

TEST(SetDefaultPrinter, RefusesWithoutAValidSelectionAndSavesNothing) {
    const std::vector<PrinterRecord> printers = {printer(0, "Bar"), printer(1, "")};
    const std::pair<std::optional<int>, Dialog> cases[] = {
        {std::nullopt,
         {Kind::warning, "Aucune sélection", "Veuillez sélectionner une imprimante à définir par défaut."}},
        {5, {Kind::error, "Erreur", "Imprimante introuvable."}},
        {1, {Kind::error, "Erreur", "Imprimante introuvable."}},  // empty name
    };
    for (const auto& [selected, dialog] : cases) {
        const auto outcome = set_default_printer(default_config(), printers, selected);
        EXPECT_EQ(outcome.dialog, dialog);
        EXPECT_TRUE(outcome.changes.is_null());
    }
}

TEST(PrinterState, ShortTextToneAndTheStatusMessageAsTooltip) {
    using Tone = PrinterStateCell::Tone;
    const auto realtime = [](std::optional<std::uint8_t> printer, std::optional<std::uint8_t> offline,
                             std::optional<std::uint8_t> error, std::optional<std::uint8_t> paper) {
        return decode_realtime_status({printer, offline, error, paper});
    };
    platform::SpoolerQueueState stopped;
    stopped.known = true;
    stopped.stopped = true;
    platform::SpoolerQueueState ready;
    ready.known = true;
    const struct {
        const char* what;
        std::optional<PrinterStatus> status;
        std::string text;
        Tone tone;
    } cases[] = {
        {"still reading", std::nullopt, "Lecture…", Tone::reading},
        {"all well", realtime(0x12, 0x12, 0x12, 0x12), "Prête", Tone::ready},
        {"paper out", realtime(0x12, 0x12, 0x12, 0x72), "Papier épuisé", Tone::fault},
        {"near end: prints still", realtime(0x12, 0x12, 0x12, 0x1E), "Papier bientôt épuisé", Tone::warning},
        {"cover open and off line", realtime(0x1A, 0x16, 0x12, 0x12), "Imprimante hors ligne, capot ouvert",
         Tone::fault},
        {"silent printer", realtime(std::nullopt, std::nullopt, std::nullopt, std::nullopt), "Inconnu", Tone::unknown},
        {"stopped queue", status_from_queue(stopped), "File d'attente arrêtée", Tone::fault},
        {"queue without faults", status_from_queue(ready), "Prête", Tone::ready},
        {"spooler that cannot tell", status_from_queue(platform::SpoolerQueueState{}), "Inconnu", Tone::unknown},
    };
    for (const auto& c : cases) {
        const auto cell = printer_state_cell(c.status);
        EXPECT_EQ(cell.text, c.text) << c.what;
        EXPECT_EQ(cell.tone, c.tone) << c.what;
        if (c.status) {
            EXPECT_EQ(cell.tooltip, c.status->message) << c.what;
        }
    }
}

}  // namespace
}  // namespace vellora::gui
