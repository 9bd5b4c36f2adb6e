// The dashboard's rules, without a window: cards, table rows, selection,
// what each action writes to the settings map, and the dialogs.
#include "gui/dashboard_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <variant>

#include "device/spooler_status.h"
#include "support/temp_dir.h"
#include "utils/config.h"

namespace vellora::gui {
namespace {

using Kind = Dialog::Kind;

// The port number is the id plus one: id 0 gives USB001 and id 2 gives USB003. In the lists below
// a record's id equals its position, so a case such as id 5 in a list of two stands for a printer
// that is not there. Passing "" as width or encoding makes a record without those details, which
// the fallback cases rely on.
PrinterRecord printer(int id, std::string name, bool system_default = false, std::string width = "58mm",
                      std::string encoding = "ascii") {
    PrinterRecord p;
    p.id = id;
    p.name = std::move(name);
    p.port = "USB00" + std::to_string(id + 1);
    p.is_default = system_default;
    p.width = std::move(width);
    p.encoding = std::move(encoding);
    return p;
}

// The keys an action asks to save, sorted.
std::vector<std::string> keys_of(const Json& changes) {
    // Sorting frees the comparison from the order in which Json walks its keys. Expected lists
    // must therefore be written in alphabetical order, or a correct result would fail.
    std::vector<std::string> keys;
    for (const auto& [key, value] : changes.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The first letter goes to upper case and the rest to lower case, with no new start after a
// hyphen: "jean-PAUL" becomes "Jean-paul". The accented cases matter because é takes two bytes in
// UTF-8, so changing the case byte by byte would leave "élodie" as it is. An empty login and no
// login at all give the same fallback word.
TEST(Greeting, CapitalisesTheLoginNameOrSaysUtilisateur) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"cAISSE", "Hey Caisse,"},
        {"jean-PAUL", "Hey Jean-paul,"},
        {"élodie", "Hey Élodie,"},
        {"ÉMILE", "Hey Émile,"},
        {"", "Hey utilisateur,"},
        {std::nullopt, "Hey utilisateur,"},
    };
    // Printing "(none)" tells the case without a login from the one with an empty login when a
    // check fails.
    for (const auto& [login, expected] : cases) EXPECT_EQ(greeting(login), expected) << login.value_or("(none)");
}

// The first value comes from the printer count passed in, the other three from the settings. For
// the encoding card, force_ascii_for_all is decisive: default_encoding shows once the flag is
// false, and then "ascii" and "cp1252" each get their own wording.
TEST(StatCards, ShowTheSettingsAsTheDashboardReadsThem) {
    struct Case {
        const char* what;
        Json settings;
        std::size_t printers;
        // In card order, the same order as the titles array below.
        std::vector<std::string> values;
    };
    // The first two cases must agree on everything but the count: an empty object has to read like
    // default_config(), so absent keys fall back to no default printer, 58mm, port 5789 and forced
    // ASCII. An empty saved name counts as no default printer here, while the test ticket further
    // down accepts it.
    const Case cases[] = {
        {"defaults, nothing saved", default_config(), 0, {"0", "Non définie\n(58mm)", "5789", "ASCII pour toutes"}},
        {"keys absent", Json::object(), 3, {"3", "Non définie\n(58mm)", "5789", "ASCII pour toutes"}},
        {"saved default",
         {{"default_printer_name", "Caisse"}, {"default_printer_width", "80mm"}, {"port", 8080}},
         2,
         {"2", "Caisse\n(80mm)", "8080", "ASCII pour toutes"}},
        {"empty name", {{"default_printer_name", ""}}, 1, {"1", "Non définie\n(58mm)", "5789", "ASCII pour toutes"}},
        {"not forced, ascii",
         {{"force_ascii_for_all", false}, {"default_encoding", "ascii"}},
         0,
         {"0", "Non définie\n(58mm)", "5789", "ASCII (universel)"}},
        {"not forced, cp1252",
         {{"force_ascii_for_all", false}, {"default_encoding", "cp1252"}},
         0,
         {"0", "Non définie\n(58mm)", "5789", "cp1252 → ASCII"}},
    };
    const char* titles[] = {"Imprimantes", "Imprimante par défaut", "Port API", "Encodage"};
    for (const auto& c : cases) {
        const auto cards = stat_cards(c.settings, c.printers);
        // This has to be an ASSERT, since the loop below indexes four cards and would read past
        // the end of a shorter list.
        ASSERT_EQ(cards.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(cards[i].title, titles[i]);
            EXPECT_EQ(cards[i].value, c.values[i]) << c.what;
        }
    }
}

// A row's status has three levels. The saved id gives "Par défaut", else the system's default
// printer gives "Système", else the row is "Disponible". The system's default never selects a row
// by itself: with a null id, printer 1 reads "Système" and default_row still returns nothing.
TEST(PrinterRows, StatusAndDefaultRowFollowTheSavedIdOnly) {
    // Printer 1 is the system's default printer.
    const std::vector<PrinterRecord> printers = {printer(0, "Bar"), printer(1, "Caisse", true),
                                                 printer(2, "Cuisine", false, "", "")};
    struct Case {
        // Held as Json instead of int so that a case can store null or a string, as a settings
        // file edited by hand may do. The string "1" must not match printer 1.
        Json default_id;
        std::vector<std::string> statuses;
        // The row to select in the table, or nothing when the saved id matches no row.
        std::optional<std::size_t> selected_row;
    };
    const Case cases[] = {
        {nullptr, {"Disponible", "Système", "Disponible"}, std::nullopt},
        {0, {"Par défaut", "Système", "Disponible"}, 0},
        {1, {"Disponible", "Par défaut", "Disponible"}, 1},  // "Par défaut" wins over "Système"
        {7, {"Disponible", "Système", "Disponible"}, std::nullopt},  // beyond the list
        {"1", {"Disponible", "Système", "Disponible"}, std::nullopt},  // not a whole number
    };
    for (const auto& c : cases) {
        // The inner braces form a key and value pair, so this is an object with one key and not an
        // array.
        const Json settings = {{"default_printer_id", c.default_id}};
        const auto rows = printer_rows(printers, settings);
        ASSERT_EQ(rows.size(), 3u);
        // Column 1 is the status.
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].values[1], c.statuses[i]) << c.default_id;
        EXPECT_EQ(default_row(rows, settings), c.selected_row) << c.default_id;
    }
    // With no saved id, the whole row of printer 2 is compared to fix the column order: name,
    // status, width, encoding, port, id. Its empty width and encoding come out as 58mm and ascii,
    // its port is USB003 and its id is the text "2".
    const auto rows = printer_rows(printers, Json::object());
    EXPECT_EQ(rows[2].values, (std::vector<std::string>{"Cuisine", "Disponible", "58mm", "ascii", "USB003", "2"}));
}

// The saved name "Caisse" now belongs to id 0 while the saved id is 1. The id decides, so the row
// called Bar becomes the default and the stored name plays no part in the match.
TEST(PrinterRows, MatchByIdWhateverTheNameWhenTheListChangesOrder) {
    const Json settings = {{"default_printer_id", 1}, {"default_printer_name", "Caisse"}};
    const auto rows = printer_rows({printer(0, "Caisse"), printer(1, "Bar")}, settings);
    // Checked with ASSERT before rows[1] is read below.
    ASSERT_EQ(default_row(rows, settings), 1u);
    EXPECT_EQ(rows[1].values[0], "Bar");
    EXPECT_EQ(rows[1].values[1], "Par défaut");
}

// The id is the sixth value of a row, stored as text. A row of five values, a sixth value that is
// no number and an empty row all give no id, so the caller treats them as no selection.
TEST(Selection, ReadsTheHiddenIdOfACompleteRow) {
    const std::pair<std::vector<std::string>, std::optional<int>> cases[] = {
        {{"Bar", "Disponible", "58mm", "ascii", "USB001", "4"}, 4},
        {{"Bar", "Disponible", "58mm", "ascii", "USB001"}, std::nullopt},
        {{"Bar", "Disponible", "58mm", "ascii", "USB001", "x"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [values, id] : cases) EXPECT_EQ(row_printer_id(values), id) << values.size();
}

// Choosing a default printer returns the keys to save together with the dialog to show. The
// function gets the settings and hands back changes, which lets the test check the result without
// any file.
TEST(SetDefaultPrinter, SavesTheThreeKeysOfTheChosenRecordOnly) {
    const std::vector<PrinterRecord> printers = {printer(0, "Bar", false, "80mm", "cp858"),
                                                 printer(1, "Cuisine", false, "", "")};
    const Json settings = default_config();

    auto outcome = set_default_printer(settings, printers, 0);
    // Comparing the whole object also proves that no fourth key is saved. The encoding cp858 is
    // quoted in the dialog but is not among the changes.
    EXPECT_EQ(outcome.changes, (Json{{"default_printer_id", 0},
                                     {"default_printer_name", "Bar"},
                                     {"default_printer_width", "80mm"}}));
    EXPECT_EQ(outcome.dialog, (Dialog{Kind::information, "Imprimante par défaut",
                                      "Bar définie comme imprimante par défaut.\nLargeur détectée: 80mm\n"
                                      "Encodage: cp858 (ASCII universel)\nConversion française automatique activée."}));

    // A record without width or encoding: 58mm is saved, ascii is quoted.
    outcome = set_default_printer(settings, printers, 1);
    EXPECT_EQ(outcome.changes["default_printer_width"], "58mm");
    // Only this fragment is searched for, since the full wording was compared above.
    EXPECT_NE(outcome.dialog.text.find("Encodage: ascii (ASCII universel)"), std::string::npos);
}

// No selection is a warning, while a selection that leads to no usable record is an error. Id 5
// lies beyond the list of two. Id 1 exists but has an empty name, and it gets the same answer as
// an unknown id.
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
        // A null value, not an empty object, is what says there is nothing to save.
        EXPECT_TRUE(outcome.changes.is_null());
    }
}

// Both target functions answer with a printer name to test or with a dialog that explains why
// there is none. One starts from the saved default name, the other from the selected id.
TEST(TestTicket, ChoosesThePrinterOrTheDialog) {
    const Dialog no_default{Kind::warning, "Aucune imprimante",
                            "Aucune imprimante par défaut définie.\nVeuillez d'abord définir une imprimante par défaut."};
    // An absent key and a null value both mean that no default printer was chosen.
    EXPECT_EQ(test_default_target(Json::object()).dialog, no_default);
    EXPECT_EQ(test_default_target({{"default_printer_name", nullptr}}).dialog, no_default);
    // An empty saved name is not missing: the test runs with it.
    EXPECT_EQ(test_default_target({{"default_printer_name", ""}}).printer_name, "");
    EXPECT_EQ(test_default_target({{"default_printer_name", "Caisse"}}).printer_name, "Caisse");

    const std::vector<PrinterRecord> printers = {printer(0, "Bar"), printer(1, "Caisse")};
    EXPECT_EQ(test_selected_target(printers, std::nullopt).dialog,
              (Dialog{Kind::warning, "Aucune sélection", "Veuillez sélectionner une imprimante à tester."}));
    // Ids 0 and 1 exist, so 2 is the first one past the end.
    EXPECT_EQ(test_selected_target(printers, 2).dialog, (Dialog{Kind::error, "Erreur", "Imprimante introuvable."}));
    EXPECT_EQ(test_selected_target(printers, 1).printer_name, "Caisse");

    EXPECT_EQ(printers_error_dialog("spooler arrêté"),
              (Dialog{Kind::error, "Erreur", "Impossible de récupérer les imprimantes: spooler arrêté"}));
}

// `sent` tells whether the ticket was handed over, and `state` what became of it afterwards.
// Leaving `state` empty stands for a ticket handed over with no later news.
DeliveryOutcome delivered(bool sent, std::string state = "", std::string reason = "") {
    DeliveryOutcome outcome;
    outcome.sent = sent;
    outcome.state = std::move(state);
    outcome.reason = std::move(reason);
    return outcome;
}

// Success is said only of a ticket known to have come out.
TEST(TestTicket, TheResultSaysWhatBecameOfTheTicket) {
    // Shared by the success text and the two unconfirmed ones, since in each of them the ticket
    // did leave for the printer.
    const std::string sent_line = "Test d'impression ASCII envoyé à Bar.";
    // The order of the decisions matters. A ticket that was not sent gives the plain failure text,
    // and its reason is left out even when there is one, as in the third case. A sent ticket that
    // failed adds the reason after a colon. A sent ticket whose state is "unknown" or empty gives
    // a warning, and the empty state reads "aucun état reçu".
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
        {delivered(true), {Kind::warning, "Test ASCII envoyé", sent_line + "\nSa sortie n'a pas pu être confirmée : aucun état reçu."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test_result_dialog(c.outcome, "Bar"), c.dialog) << c.outcome.state << " " << c.outcome.reason;
    }
}

// Status from two sources, the printer's own realtime answers and the spooler's queue, must end in
// the same short texts and tones. A queue without faults and a printer without faults both read
// "Prête".
TEST(PrinterState, ShortTextToneAndTheStatusMessageAsTooltip) {
    using Tone = PrinterStateCell::Tone;
    // Each argument is optional because a printer may leave a question unanswered. Four empty
    // answers give "Inconnu", not a fault.
    const auto realtime = [](std::optional<std::uint8_t> printer, std::optional<std::uint8_t> offline,
                             std::optional<std::uint8_t> error, std::optional<std::uint8_t> paper) {
        return decode_realtime_status({printer, offline, error, paper});
    };
    // `known` has to be set for the other flags to count. With `known` alone the queue reads
    // "Prête", whereas a default-constructed state reads "Inconnu".
    platform::SpoolerQueueState stopped;
    stopped.known = true;
    stopped.stopped = true;
    platform::SpoolerQueueState ready;
    ready.known = true;
    // The value 0x12 in all four places is the case without faults. The paper cases change the
    // last answer, and the open cover case changes the first two, so that its text joins two
    // faults with a comma. A paper roll near its end is a warning and not a fault.
    const struct {
        const char* what;
        // Empty while the printer has not been read yet, which gives the "Lecture…" text and its
        // own tone.
        std::optional<PrinterStatus> status;
        std::string text;
        Tone tone;
    } cases[] = {
        {"still reading", std::nullopt, "Lecture…", Tone::reading},
        {"all well", realtime(0x12, 0x12, 0x12, 0x12), "Prête", Tone::ready},
        {"paper out", realtime(0x12, 0x12, 0x12, 0x72), "Papier épuisé", Tone::fault},
        {"near end: prints still", realtime(0x12, 0x12, 0x12, 0x1E), "Papier bientôt épuisé", Tone::warning},
        {"cover open and off line", realtime(0x1A, 0x16, 0x12, 0x12), "Imprimante hors ligne, capot ouvert", Tone::fault},
        {"silent printer", realtime(std::nullopt, std::nullopt, std::nullopt, std::nullopt), "Inconnu", Tone::unknown},
        {"stopped queue", status_from_queue(stopped), "File d'attente arrêtée", Tone::fault},
        {"queue without faults", status_from_queue(ready), "Prête", Tone::ready},
        {"spooler that cannot tell", status_from_queue(platform::SpoolerQueueState{}), "Inconnu", Tone::unknown},
    };
    for (const auto& c : cases) {
        const auto cell = printer_state_cell(c.status);
        EXPECT_EQ(cell.text, c.text) << c.what;
        EXPECT_EQ(cell.tone, c.tone) << c.what;
        // Without a status there is no message to compare the tooltip with.
        if (c.status) {
            EXPECT_EQ(cell.tooltip, c.status->message) << c.what;
        }
    }
}

// The queue page reads the service's jobs.db as a second process and acts on
// the chosen job there.
TEST(QueuePage, ListsWaitingAndFailedJobsAndRetriesOrCancelsTheChosenOne) {
    testing::TempDir data{"vellora-gui-queue"};
    // A fixed time in milliseconds. Every step below is an offset from it, so the outcome does not
    // depend on the clock of the machine.
    constexpr std::int64_t T0 = 1'800'000'000'000;
    // A data folder without jobs.db is an empty queue, not an error.
    EXPECT_TRUE(read_queue(data.path(), T0).jobs.empty());
    EXPECT_FALSE(std::filesystem::exists(jobs_database(data.path()))) << "reading creates no file";

    // Job ids by printer name, filled by `add` below; the expected rows and the actions look them
    // up here.
    std::map<std::string, std::string> ids;
    {
        // The store lives inside this block, so it is closed before the reading starts and what
        // follows can rely on nothing but the file.
        queue::JobStore service(jobs_database(data.path()), T0);
        const auto add = [&](const std::string& name, std::int64_t at) {
            queue::NewJob job;
            job.bytes = "ticket " + name;
            // The three fields share one name, which keeps each job on its own target.
            job.target = job.target_key = job.printer = name;
            ids[name] = service.add(job, at).job->job_id;
        };
        // The jobs are a second apart so that their order is certain: the listing is expected to
        // put the newest first, Caisse before Cuisine before Bar.
        add("Bar", T0);
        add("Cuisine", T0 + 1000);
        add("Terrasse", T0 + 2000);
        add("Caisse", T0 + 3000);
        // Starting to send counts one attempt. That is why Cuisine and Caisse show "1" below while
        // Bar, which was never started, shows "0".
        service.begin_sending(ids["Cuisine"], T0 + 1000);
        service.mark_failed(ids["Cuisine"], "papier épuisé", T0 + 1500);
        // A printed job must not be listed, so Terrasse is absent from the expected rows.
        service.mark_printed(ids["Terrasse"], T0 + 2500);
        // Caisse is left in the middle of sending. Its state must survive the reading unchanged,
        // and neither retry nor cancel may be offered for it.
        service.begin_sending(ids["Caisse"], T0 + 3500);
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& job : read_queue(data.path(), T0 + 4000).jobs) {
        auto row = queue_row(job);
        // The time column is checked for its shape alone, and index 3 is then left out of the rows
        // compared below.
        EXPECT_TRUE(std::regex_match(row.values[3], std::regex(R"(\d\d/\d\d \d\d:\d\d)"))) << row.values[3];
        // The two flags are turned into words so that one comparison covers the texts and the
        // permitted actions: failed allows a retry, waiting allows a cancel, sending allows
        // neither.
        rows.push_back({row.values[0], row.values[1], row.values[2], row.values[4], row.values[5],
                        row.can_retry ? "réessayer" : "", row.can_cancel ? "annuler" : ""});
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"Caisse", "En cours d'envoi", "1", "", ids["Caisse"], "", ""},
                        {"Cuisine", "En échec", "1", "papier épuisé", ids["Cuisine"], "réessayer", ""},
                        {"Bar", "En attente", "0", "", ids["Bar"], "", "annuler"}}));

    const auto retry = [&](const std::string& name) { return retry_queued_job(data.path(), ids[name], T0 + 5000); };
    const auto cancel = [&](const std::string& name) { return cancel_queued_job(data.path(), ids[name], T0 + 5000); };
    EXPECT_EQ(retry("Cuisine"), (Dialog{Kind::information, "Travail relancé",
                                        "Le travail pour Cuisine est de nouveau dans la file d'attente.\n"
                                        "Le service Vellora l'envoie dès que l'imprimante le prend."}));
    // The same call a second time is refused because the first one put the job back to "En
    // attente". This proves that the state is read from the file at each call.
    EXPECT_EQ(retry("Cuisine").text,
              "Seul un travail en échec ou de sortie inconnue peut être réessayé (celui-ci est « En attente »).");
    EXPECT_EQ(cancel("Bar"), (Dialog{Kind::information, "Travail annulé",
                                     "Le travail pour Bar est annulé : il ne sera pas imprimé."}));
    // Once sending has begun the ticket may already be on its way to the paper, so a cancel could
    // promise something untrue.
    EXPECT_EQ(cancel("Caisse"), (Dialog{Kind::error, "Erreur",
                                        "Ce travail a déjà été envoyé à l'imprimante (« En cours d'envoi ») : il ne "
                                        "peut plus être annulé."}));
    EXPECT_EQ(cancel_queued_job(data.path(), std::nullopt, T0),
              (Dialog{Kind::warning, "Aucune sélection", "Veuillez sélectionner un travail à annuler."}));
    // An id that is not in the file is an error, while no id at all is a warning about the
    // selection.
    EXPECT_EQ(retry_queued_job(data.path(), "absent", T0), (Dialog{Kind::error, "Erreur", "Travail introuvable."}));

    // A new store on the same file shows that the retry and the cancel were written and not merely
    // announced in a dialog.
    queue::JobStore after(jobs_database(data.path()), T0 + 6000);
    EXPECT_EQ(after.find(ids["Cuisine"])->state, queue::JobState::queued);
    EXPECT_EQ(after.find(ids["Bar"])->state, queue::JobState::cancelled);
}

TEST(QueuePage, AFileThatIsNoDatabaseIsSaid) {
    testing::TempDir data{"vellora-gui-queue"};
    // Plain text in place of the database makes opening or reading it fail.
    testing::write_file(jobs_database(data.path()), "ceci n'est pas une base SQLite, loin de là ...............");
    const auto listing = read_queue(data.path(), 0);
    ASSERT_TRUE(listing.error);
    // rfind with position 0 tests whether the text starts with this prefix. The detail after the
    // colon is left unchecked.
    EXPECT_EQ(listing.error->rfind("La file d'attente (jobs.db) est illisible : ", 0), 0u) << *listing.error;
    // The same file must lead an action to an error dialog, not to an exception that escapes into
    // the window.
    EXPECT_EQ(cancel_queued_job(data.path(), "x", 0).kind, Kind::error);
}

// There are two ways to refuse: text that is not a whole number, and a whole number outside the
// range. Blanks around the number and a plus sign are accepted, so " 8080 " and "+8080" both save
// 8080.
TEST(ApplyPort, AcceptsWholeNumbersFrom1024To65535) {
    const char* invalid = "Veuillez entrer un numéro de port valide.";
    const char* range = "Le port doit être compris entre 1024 et 65535.";
    // An int is the port to be saved, a text is the message of the refusal. The number of 23
    // digits fits no int, yet it must get the range message because it is still a whole number.
    // "8080.0" and "0x1F90" are not plain decimal whole numbers and get the other message.
    const std::pair<const char*, std::variant<int, const char*>> cases[] = {
        {"1024", 1024},  {"65535", 65535}, {" 8080 ", 8080},    {"+8080", 8080},   {"\t9000\n", 9000},
        {"1023", range}, {"65536", range}, {"-5", range},       {"0", range},      {"99999999999999999999999", range},
        {"abc", invalid}, {"", invalid},   {"   ", invalid},    {"80 80", invalid}, {"8080.0", invalid},
        {"-", invalid},  {"0x1F90", invalid},
    };
    for (const auto& [text, expected] : cases) {
        const auto outcome = apply_port_setting(text);
        // get_if gives null when the case holds a message, which sends the refused inputs to the
        // other branch.
        if (const int* port = std::get_if<int>(&expected)) {
            EXPECT_EQ(outcome.changes, (Json{{"port", *port}})) << text;
            EXPECT_EQ(outcome.dialog.title, "Port modifié");
        } else {
            EXPECT_EQ(outcome.dialog, (Dialog{Kind::error, "Erreur", std::get<const char*>(expected)})) << text;
            EXPECT_TRUE(outcome.changes.is_null()) << text;
        }
    }
    EXPECT_EQ(apply_port_setting("8080").dialog.text,
              "Le port a été changé pour 8080.\nVeuillez redémarrer l'application pour appliquer ce changement.");
}

// The second argument says whether the service uses HTTPS. It changes the scheme and the host name
// together, because a certificate is valid for a name and not for localhost. The port comes from
// the settings, or is 5789 when absent.
TEST(ApiAddress, IsTheOneTheServiceAnnounces) {
    const Json settings = {{"port", 8080}};
    EXPECT_EQ(api_url(settings, false), "http://localhost:8080");
    EXPECT_EQ(api_url(settings, true), std::string("https://printer.") + VELLORA_LOOPBACK_HOST_NAME + ":8080");
    EXPECT_EQ(api_url(Json::object(), false), "http://localhost:5789");
}

TEST(ListenInfo, SaysWhichInterfacesAndWarnsWhenAllAreOpenWithoutAKey) {
    struct Case {
        Json settings;
        const char* text;
        bool warned;
    };
    const Case cases[] = {
        {Json::object(), "Toutes les interfaces (0.0.0.0) : les autres ordinateurs du réseau peuvent joindre l'API", true},
        {{{"host", "0.0.0.0"}, {"api_key", ""}}, "Toutes les interfaces (0.0.0.0) : les autres ordinateurs du réseau peuvent joindre l'API", true},
        {{{"host", "::"}, {"api_key", "cle"}}, "Toutes les interfaces (::) : les autres ordinateurs du réseau peuvent joindre l'API", false},
        {{{"host", "127.0.0.1"}}, "Cet ordinateur seulement (127.0.0.1)", false},
        {{{"host", "192.168.1.20"}}, "L'adresse 192.168.1.20 seulement", false},
    };
    for (const auto& c : cases) {
        const ListenInfo info = listen_info(c.settings);
        EXPECT_EQ(info.text, c.text) << c.settings;
        EXPECT_EQ(info.warning.has_value(), c.warned) << c.settings;
    }
    // The loop above checks whether a warning is there; its wording is compared once here.
    EXPECT_EQ(listen_info(Json::object()).warning,
              "⚠ Sans clé d'API, tout ordinateur du réseau peut imprimer. Définissez \"api_key\" (ou \"host\": "
              "\"127.0.0.1\") dans le fichier de paramètres.");
}

// "ascii" also sets the flag that forces ASCII and the two encodings by printer type. Any other
// choice touches default_encoding alone, so the other three keys keep what they had.
TEST(SaveAllSettings, AsciiWritesFourKeysAnyOtherEncodingOne) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"ascii", {"default_encoding", "force_ascii_for_all", "pos58_encoding", "standard_encoding"}},
        {"cp437", {"default_encoding"}},
        {"utf-16", {"default_encoding"}},  // a value outside the list, kept from the file
    };
    for (const auto& [encoding, keys] : cases) {
        const auto outcome = save_all_settings(encoding);
        // The expected names are in alphabetical order to match what keys_of returns.
        EXPECT_EQ(keys_of(outcome.changes), keys) << encoding;
        EXPECT_EQ(outcome.changes["default_encoding"], encoding);
        EXPECT_EQ(outcome.dialog, (Dialog{Kind::information, "Paramètres enregistrés",
                                          "Tous les paramètres ont été enregistrés.\n"
                                          "ASCII universel avec conversion française activé."}));
    }
    EXPECT_EQ(save_all_settings("ascii").changes["force_ascii_for_all"], true);
}

TEST(SettingsPage, ShowsTheCurrentValues) {
    Json settings = default_config();
    // The second argument is the HTTPS choice, as in api_url, so false gives the localhost
    // address.
    auto v = settings_page_values(settings, false);
    EXPECT_EQ(v.port, "5789");
    EXPECT_EQ(v.width, "58mm");
    EXPECT_EQ(v.encoding, "ascii");
    EXPECT_EQ(v.ascii_mode, "✅ Activé (toutes imprimantes)");
    EXPECT_EQ(v.url, "http://localhost:5789");
    // The flag drives the ASCII mode text and default_encoding the encoding field, each without
    // regard to the other. A value outside the usual choices is passed on as it is.
    settings["force_ascii_for_all"] = false;
    settings["default_encoding"] = "utf-16";
    v = settings_page_values(settings, false);
    EXPECT_EQ(v.ascii_mode, "❌ Désactivé");
    EXPECT_EQ(v.encoding, "utf-16");
}

TEST(LoadLogs, ShowsTheNewestDailyFileWhole) {
    testing::TempDir dir("vellora-logs");
    // The folder does not exist yet, which is the first case.
    const auto logs = dir.path() / "logs";
    const std::string none = "Aucun fichier journal trouvé.";
    EXPECT_EQ(load_logs(logs), none);  // no folder

    std::filesystem::create_directories(logs);
    // Neither name may count as a daily log. The second contains the pattern and has a far later
    // date, but it does not begin with the prefix, so a search anywhere in the name would pick it.
    testing::write_file(logs / "service_error.log", "Erreur critique\n");
    testing::write_file(logs / "notes_stampelo_20991231.log", "x");
    EXPECT_EQ(load_logs(logs), none);  // only other files

    testing::write_file(logs / "stampelo_20260101.log", "premier jour\n");
    const std::string newest = "2026-01-02 08:00:00,000 - INFO - Café prêt\nligne 2\n";
    testing::write_file(logs / "stampelo_20260102.log", newest);
    // The files are created in the order of their dates, so the newest by name is also the last
    // one written.
    EXPECT_EQ(load_logs(logs), newest);

    testing::write_file(logs / "stampelo_20260103.log", "");
    // An empty newest file gives an empty text. It must not fall back to the day before, nor be
    // reported as no log found.
    EXPECT_EQ(load_logs(logs), "");

    // One Latin-1 byte (an older logger wrote request paths as they came)
    // costs one character, not the day.
    testing::write_file(logs / "stampelo_20260104.log", "caf\xe9 ok\nété \xC3\n");
    EXPECT_EQ(load_logs(logs), "caf\uFFFD ok\nété \uFFFD\n");
}

}  // namespace
}  // namespace vellora::gui
