#include "gui/dashboard_model.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "base/json.h"
#include "platform/environment.h"
#include "platform/local_time.h"
#include "platform/service_host.h"
#include "platform/spooler.h"
#include "base/utf8.h"
#include "utils/certificate_pair.h"
#include "utils/paths.h"

namespace vellora::gui {

namespace fs = std::filesystem;

namespace {

// Null means the key is absent; a key holding JSON null gives a valid pointer to that null, and
// callers treat the two differently. The pointer leads into settings and lasts only as long as
// that object is unchanged.
const Json* find_setting(const Json& settings, std::string_view key) {
    auto it = settings.find(key);
    return it == settings.end() ? nullptr : &*it;
}

// A setting as a card or field shows it: text as is, whole numbers in decimal.
std::string shown_setting(const Json& settings, std::string_view key, std::string_view fallback) {
    const Json* v = find_setting(settings, key);
    // The fallback replaces only an absent key. A value of an unexpected type is displayed as it
    // stands, so the user sees what the file really holds.
    if (v == nullptr) return std::string(fallback);
    return display_value(*v);
}

// Python-style truthiness, as the settings file is hand-editable.
bool setting_flag(const Json& settings, std::string_view key, bool fallback) {
    // The fallback serves only an absent key; null is false. Numbers are true unless zero, and
    // texts, lists and objects are true unless empty, so the text "false" counts as true.
    const Json* v = find_setting(settings, key);
    if (v == nullptr) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_null()) return false;
    if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_string()) return !v->get_ref<const std::string&>().empty();
    return !v->empty();
}

// Only a whole number names a default printer: an id written as the text "3" or as 3.0 counts as
// none.
std::optional<std::int64_t> default_printer_id(const Json& settings) {
    const Json* v = find_setting(settings, "default_printer_id");
    if (v == nullptr || !v->is_number_integer()) return std::nullopt;
    return v->get<std::int64_t>();
}

Dialog information(std::string title, std::string text) {
    return {Dialog::Kind::information, std::move(title), std::move(text)};
}
Dialog warning(std::string title, std::string text) { return {Dialog::Kind::warning, std::move(title), std::move(text)}; }
Dialog error(std::string text) { return {Dialog::Kind::error, "Erreur", std::move(text)}; }

const Dialog PRINTER_NOT_FOUND = error("Imprimante introuvable.");

// Upper or lower case of one code point for ASCII and the Latin-1 letters
// (French names); other characters are left as they are.
char32_t to_upper(char32_t c) {
    // In Latin-1 the two cases lie 0x20 apart, so é (0xE9) becomes É (0xC9). 0xF7 is the division
    // sign in the middle of the letters, and ÿ (0xFF) is left out because its capital lies outside
    // Latin-1.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    return c;
}
char32_t to_lower(char32_t c) {
    // The mirror range, where 0xD7 is the multiplication sign and must stay as it is.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
}

// Raises the first character and lowers all the others, so "JEAN" gives "Jean" and "jean-paul"
// gives "Jean-paul".
std::string capitalize(std::string_view name) {
    std::string out;
    std::size_t pos = 0;
    bool first = true;
    while (pos < name.size()) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(name, pos);
        // A genuine U+FFFD in the name takes this branch too and comes out unchanged, since its
        // own bytes are copied.
        if (c == REPLACEMENT_CHARACTER) {
            out.append(name.substr(start, pos - start));  // keep bytes we cannot read
        } else {
            append_utf8(out, first ? to_upper(c) : to_lower(c));
        }
        // Cleared after an unreadable byte as well, so the letter following it is lowered, not
        // raised.
        first = false;
    }
    return out;
}

// Every byte that does not start a well-formed UTF-8 sequence becomes U+FFFD,
// so one stray byte costs one character, not the day's log.
std::string valid_utf8(std::string text) {
    // The leading ASCII part is copied in one piece and decoding starts behind it, so a log that
    // is ASCII throughout never enters the loop.
    const std::size_t clean = ascii_prefix_length(text);
    std::string out = text.substr(0, clean);
    for (std::size_t pos = clean; pos < text.size();) append_utf8(out, next_code_point(text, pos));
    return out;
}

// A fixed set of ASCII characters, independent of the locale. Unlike std::isspace it also accepts
// negative char values, which UTF-8 bytes become where char is signed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string greeting(const std::optional<std::string>& login_name) {
    if (!login_name || login_name->empty()) return "Hey utilisateur,";
    return "Hey " + capitalize(*login_name) + ",";
}

std::string api_url(const Json& settings, bool https) {
    const std::string port = shown_setting(settings, "port", "5789");
    if (https) return std::string("https://printer.") + VELLORA_LOOPBACK_HOST_NAME + ":" + port;
    return "http://localhost:" + port;
}

bool service_serves_https() {
    // As the service looks: first in its program folder (the dashboard is
    // installed beside it), then in the install folder.
    return first_complete_pair({path_from_utf8(platform::executable_directory()), platform::install_directory()})
        .has_value();
}

Dialog load_failure_dialog(const std::string& file, const std::string& error) {
    return warning("Paramètres illisibles",
                   "Le fichier de paramètres " + file + " n'a pas pu être lu :\n" + error +
                       "\n\nLes valeurs affichées sont celles par défaut. Aucun changement ne sera enregistré "
                       "tant que ce fichier n'est pas corrigé : il n'est jamais remplacé.");
}

Dialog save_failed_dialog(const std::string& error_text) {
    return error("Les paramètres n'ont pas été enregistrés :\n" + error_text);
}

PrinterListing read_printers() {
    PrinterListing listing;
    // The listing itself never fails (it logs and goes on with the other
    // sources), so the spooler is asked first to tell "none" from "unreachable".
    try {
        (void)platform::spooler().enumerate_printers();
    } catch (const std::exception& e) {
        listing.spooler_error = e.what();
    }
    // Done even after a spooler failure, because the other sources may still have printers to show
    // beside the error.
    listing.printers = get_printers();
    return listing;
}

std::string spooler_unreachable_text(const std::string& error_text) {
    return "Le spouleur d'impression est injoignable (" + error_text +
           ") : les imprimantes ne peuvent pas être listées.";
}

std::vector<StatCard> stat_cards(const Json& settings, std::size_t printer_count,
                                 const std::optional<std::string>& spooler_error) {
    const Json* name = find_setting(settings, "default_printer_name");
    // Absent, null and empty names all show as "Non définie". test_default_target is stricter
    // about what is missing: it still tries an empty name.
    const bool has_name = name != nullptr && !name->is_null() && !(name->is_string() && name->get_ref<const std::string&>().empty());
    const std::string default_line = (has_name ? display_value(*name) : "Non définie") + "\n(" +
                                     shown_setting(settings, "default_printer_width", "58mm") + ")";

    std::string encoding;
    // The forced flag hides the configured encoding altogether. With it off, "ascii" shows as
    // "ASCII (universel)" and a value such as "cp850" as "cp850 → ASCII".
    if (setting_flag(settings, "force_ascii_for_all", true)) {
        encoding = "ASCII pour toutes";
    } else {
        const std::string name_of = shown_setting(settings, "default_encoding", "ascii");
        encoding = name_of == "ascii" ? "ASCII (universel)" : name_of + " → ASCII";
    }
    return {
        {"Imprimantes", spooler_error ? "Spouleur\ninjoignable" : std::to_string(printer_count)},
        {"Imprimante par défaut", default_line},
        {"Port API", shown_setting(settings, "port", "5789")},
        {"Encodage", encoding},
    };
}

std::string printer_status(const PrinterRecord& printer, const Json& settings) {
    // An empty optional never equals an id, so without a configured default each printer falls
    // through to the next line. The dashboard's own default goes before the system's when one
    // printer is both.
    if (default_printer_id(settings) == printer.id) return "Par défaut";
    return printer.is_default ? "Système" : "Disponible";
}

std::vector<PrinterRow> printer_rows(const std::vector<PrinterRecord>& printers, const Json& settings) {
    std::vector<PrinterRow> rows;
    rows.reserve(printers.size());
    for (const auto& p : printers) {
        // The id must stay the sixth column, as row_printer_id reads index 5. The fallbacks for
        // width and encoding are the same as in set_default_printer, so the table and its dialog
        // agree.
        rows.push_back({{p.name, printer_status(p, settings), p.width.empty() ? "58mm" : p.width,
                         p.encoding.empty() ? "ascii" : p.encoding, p.port, std::to_string(p.id)}});
    }
    return rows;
}

// Gives the index of the first row carrying the default printer's id, or nothing when no default
// is set or that printer is not listed at the moment. Rows whose id cannot be read are passed
// over.
std::optional<std::size_t> default_row(const std::vector<PrinterRow>& rows, const Json& settings) {
    const auto wanted = default_printer_id(settings);
    if (!wanted) return std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (auto id = row_printer_id(rows[i].values); id && *id == *wanted) return i;
    }
    return std::nullopt;
}

std::optional<int> row_printer_id(const std::vector<std::string>& row_values) {
    // Guards the access to index 5 below, so a shorter row, such as an empty selection, gives no
    // id.
    if (row_values.size() < 6) return std::nullopt;
    const auto n = parse_port_text(row_values[5]);
    // The parser works in 64 bits, so the range is tested before the cast; otherwise a large
    // number could be narrowed into the id of another printer.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*n);
}

// Searches by the id field and not by position, so it works on a filtered or reordered list. The
// pointer leads into the vector and must not be kept once the list is refreshed.
const PrinterRecord* find_printer(const std::vector<PrinterRecord>& printers, int id) {
    auto it = std::find_if(printers.begin(), printers.end(), [id](const PrinterRecord& p) { return p.id == id; });
    return it == printers.end() ? nullptr : &*it;
}

TestTarget test_default_target(const Json& settings) {
    const Json* name = find_setting(settings, "default_printer_name");
    // Only an absent or null name is missing: an empty one is tried (and fails).
    if (name == nullptr || name->is_null()) {
        return {std::nullopt, warning("Aucune imprimante",
                                      "Aucune imprimante par défaut définie.\n"
                                      "Veuillez d'abord définir une imprimante par défaut.")};
    }
    // In both target functions exactly one half of the result is filled: a printer name to test,
    // or a dialog saying why there is none.
    return {display_value(*name), std::nullopt};
}

TestTarget test_selected_target(const std::vector<PrinterRecord>& printers, std::optional<int> selected_id) {
    if (!selected_id) {
        return {std::nullopt, warning("Aucune sélection", "Veuillez sélectionner une imprimante à tester.")};
    }
    const PrinterRecord* p = find_printer(printers, *selected_id);
    // A selection can outlive the printer it was made on, so an id no longer in the list is an
    // ordinary case. A record without a name is treated alike, as the test addresses printers by
    // name.
    if (p == nullptr || p->name.empty()) return {std::nullopt, PRINTER_NOT_FOUND};
    return {p->name, std::nullopt};
}

Dialog printers_error_dialog(std::string_view error_text) {
    return error("Impossible de récupérer les imprimantes: " + std::string(error_text));
}

Dialog test_result_dialog(const DeliveryOutcome& outcome, const std::string& printer_name) {
    // The order of the tests matters: not sent comes first, then a failure reported after sending.
    // Every state other than "printed", an empty one included, then gives a warning, so the
    // success dialog needs a positive confirmation.
    if (!outcome.sent) return error("Échec du test d'impression sur " + printer_name + ".");
    if (outcome.state == "failed") {
        return error("Échec du test d'impression sur " + printer_name + " : " + outcome.reason + ".");
    }
    const std::string sent_text = "Test d'impression ASCII envoyé à " + printer_name + ".";
    if (outcome.state != "printed") {
        return warning("Test ASCII envoyé", sent_text + "\nSa sortie n'a pas pu être confirmée : " +
                                                (outcome.reason.empty() ? "aucun état reçu" : outcome.reason) + ".");
    }
    return information("Test ASCII réussi", sent_text +
                                                "\nConversion française appliquée automatiquement.\n"
                                                "Vérifiez que les accents sont correctement convertis.");
}

PrinterStateCell printer_state_cell(const std::optional<PrinterStatus>& status) {
    using Tone = PrinterStateCell::Tone;
    // No status at all means the reading has not finished, which is kept apart from a finished
    // reading that learned nothing, shown as "Inconnu" at the end.
    if (!status) return {"Lecture…", "Lecture de l'état de l'imprimante en cours", Tone::reading};
    std::string errors = joined_errors(*status);
    // The texts are lower-case French starting with an ASCII letter.
    if (!errors.empty() && errors[0] >= 'a' && errors[0] <= 'z') errors[0] = static_cast<char>(errors[0] - 'a' + 'A');
    // The cases go from worst to best, so a blocking state wins over errors that let printing go
    // on. When a printer is blocked without any listed error, the cell falls back to "En défaut"
    // rather than staying empty.
    if (blocks_printing(*status)) return {errors.empty() ? "En défaut" : errors, status->message, Tone::fault};
    if (!errors.empty()) return {errors, status->message, Tone::warning};
    // One known fact is enough for "Prête": either the online state has a value or the paper state
    // is something other than "unknown". Faults and errors have already returned above.
    if (status->online.has_value() || status->paper != "unknown") return {"Prête", status->message, Tone::ready};
    return {"Inconnu", status->message, Tone::unknown};
}

PrinterStatus read_record_status(const PrinterRecord& printer) {
    auto target = print_target_of(printer);
    if (!target) return status_unknown("printer", "Aucune adresse pour joindre cette imprimante");
    // min can only shorten the wait: a target whose own timeout is below STATUS_CONNECT_TIMEOUT
    // keeps it.
    target->timeout = std::min(target->timeout, std::chrono::milliseconds(STATUS_CONNECT_TIMEOUT));
    return read_printer_status(*target);
}

std::string progress_text(const std::string& printer_name) { return "Impression ASCII sur " + printer_name + "..."; }

ActionOutcome set_default_printer(const Json&, const std::vector<PrinterRecord>& printers,
                                  std::optional<int> selected_id) {
    if (!selected_id) {
        return {warning("Aucune sélection", "Veuillez sélectionner une imprimante à définir par défaut."), nullptr};
    }
    // Looks the selection up again in the current list, so name, width and encoding come from the
    // record and not from the table's texts.
    const PrinterRecord* p = find_printer(printers, *selected_id);
    if (p == nullptr || p->name.empty()) return {PRINTER_NOT_FOUND, nullptr};
    const std::string width = p->width.empty() ? "58mm" : p->width;
    const std::string encoding = p->encoding.empty() ? "ascii" : p->encoding;
    // Id, name and width are changed together: printer_status and default_row go by the id, while
    // test_default_target and the summary card go by the name, so changing one alone would make
    // them point to different printers.
    return {information("Imprimante par défaut", p->name + " définie comme imprimante par défaut.\nLargeur détectée: " +
                                                     width + "\nEncodage: " + encoding +
                                                     " (ASCII universel)\nConversion française automatique activée."),
            {{"default_printer_id", *selected_id}, {"default_printer_name", p->name}, {"default_printer_width", width}}};
}

SettingsPageValues settings_page_values(const Json& settings, bool https) {
    // Filled by position, so the order here must follow the order of the fields in
    // SettingsPageValues. The fallbacks match those of stat_cards and api_url, which keeps the
    // pages consistent when a key is absent.
    return {
        shown_setting(settings, "port", "5789"),
        shown_setting(settings, "default_printer_width", "58mm"),
        shown_setting(settings, "default_encoding", "ascii"),
        setting_flag(settings, "force_ascii_for_all", true) ? "✅ Activé (toutes imprimantes)" : "❌ Désactivé",
        api_url(settings, https),
    };
}

// Reads a whole decimal number with blanks around it and one optional sign: " +8080 " gives 8080,
// while "", "-", "80a" and "8 0" give nothing. It checks no port range, which lets row_printer_id
// use it for ids as well.
std::optional<std::int64_t> parse_port_text(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Keeps the multiplication below from overflowing: limit is 922337203685477571, and ten times
    // that plus 9 still fits in 64 bits. A longer number is pulled back to limit and from then on
    // never drops below it, so it stays far outside any port or int range instead of wrapping
    // round to a plausible value. Scanning goes on, so a stray letter after many digits is still
    // refused.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value > limit ? limit : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

ActionOutcome apply_port_setting(std::string_view port_text) {
    const auto port = parse_port_text(port_text);
    if (!port) return {error("Veuillez entrer un numéro de port valide."), nullptr};
    // Both ends are allowed. Signed input parses, so "-80" is told about the range and not that it
    // is no number. The test also guarantees that the cast to int below loses nothing.
    if (*port < 1024 || *port > 65535) return {error("Le port doit être compris entre 1024 et 65535."), nullptr};
    const int new_port = static_cast<int>(*port);
    return {information("Port modifié", "Le port a été changé pour " + std::to_string(new_port) +
                                            ".\nVeuillez redémarrer l'application pour appliquer ce changement."),
            {{"port", new_port}}};
}

ActionOutcome save_all_settings(const std::string& encoding) {
    Json changes = {{"default_encoding", encoding}};
    // Only "ascii" brings the three related settings along; for another encoding the changes hold
    // default_encoding alone.
    if (encoding == "ascii") {
        changes["force_ascii_for_all"] = true;
        changes["pos58_encoding"] = "ascii";
        changes["standard_encoding"] = "ascii";
    }
    return {information("Paramètres enregistrés",
                        "Tous les paramètres ont été enregistrés.\nASCII universel avec conversion française activé."),
            std::move(changes)};
}

ListenInfo listen_info(const Json& settings) {
    const Json* host = find_setting(settings, "host");
    // An absent host, one that is not text and an empty one all become the empty string, which the
    // next test counts as listening everywhere and displays as 0.0.0.0.
    const std::string address = host != nullptr && host->is_string() ? host->get<std::string>() : "";
    ListenInfo info;
    if (address.empty() || address == "0.0.0.0" || address == "::") {
        info.text = "Toutes les interfaces (" + (address.empty() ? std::string("0.0.0.0") : address) +
                    ") : les autres ordinateurs du réseau peuvent joindre l'API";
        // Read as a flag, so the key itself never reaches the text. An absent, null or empty key
        // triggers the warning, and any non-empty text silences it.
        if (!setting_flag(settings, "api_key", false)) {
            info.warning =
                "⚠ Sans clé d'API, tout ordinateur du réseau peut imprimer. Définissez \"api_key\" (ou \"host\": "
                "\"127.0.0.1\") dans le fichier de paramètres.";
        }
    } else if (address == "127.0.0.1" || address == "::1" || address == "localhost") {
        info.text = "Cet ordinateur seulement (" + address + ")";
    } else {
        info.text = "L'adresse " + address + " seulement";
    }
    return info;
}

fs::path jobs_database(const fs::path& data_dir) { return data_dir / queue::JOBS_DATABASE_NAME; }

namespace {

using queue::JobState;

// Applied to each state separately, so a thousand failed jobs cannot crowd out the waiting ones.
// Five states give at most 500 rows.
constexpr int LISTED_PER_STATE = 100;

std::string queue_unreadable(const std::string& why) {
    return std::string("La file d'attente (") + queue::JOBS_DATABASE_NAME + ") est illisible : " + why;
}

// Opens the file as a second process, or says why not; no file: nothing to act on.
template <class Action>
Dialog on_queue(const fs::path& data_dir, const std::optional<std::string>& job_id, std::int64_t now_ms,
                const char* what, Action action) {
    // Comes first because the actions dereference job_id without testing it again.
    if (!job_id) return warning("Aucune sélection", std::string("Veuillez sélectionner un travail à ") + what + ".");
    std::error_code ec;
    // With an error_code, exists reports a path it cannot examine as false instead of throwing,
    // which matters because this line stands outside the try block.
    if (!fs::exists(jobs_database(data_dir), ec)) return error("Travail introuvable.");
    try {
        queue::JobStore store(jobs_database(data_dir), now_ms, {}, queue::StoreOpening::second_process);
        // Runs inside the try block, so a failure while retrying or cancelling becomes a dialog
        // just like a failure to open the file. The store is closed on return.
        return action(store);
    } catch (const std::exception& e) {
        return error(queue_unreadable(e.what()));
    }
}

}  // namespace

QueueListing read_queue(const fs::path& data_dir, std::int64_t now_ms) {
    QueueListing listing;
    std::error_code ec;
    if (!fs::exists(jobs_database(data_dir), ec)) return listing;
    try {
        queue::JobStore store(jobs_database(data_dir), now_ms, {}, queue::StoreOpening::second_process);
        for (const auto& row : queue::job_states()) {
            if (row.finished && !row.retryable) continue;
            for (auto& job : store.list(row.state, LISTED_PER_STATE)) listing.jobs.push_back(std::move(job));
        }
    } catch (const std::exception& e) {
        listing.error = queue_unreadable(e.what());
        listing.jobs.clear();
    }
    std::stable_sort(listing.jobs.begin(), listing.jobs.end(),
                     [](const auto& a, const auto& b) { return a.created_ms > b.created_ms; });
    return listing;
}

std::string job_state_text(JobState state) { return std::string(queue::state_row(state).label); }

namespace {

// "17/12 07:45": jobs are kept a week at most, so the year says nothing.
std::string day_and_minute(std::int64_t ms) {
    // The stored time is in milliseconds and time_t counts seconds. The month in std::tm starts at
    // 0, hence the + 1 below.
    const std::tm t = platform::local_time(static_cast<std::time_t>(ms / 1000));
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_hour, t.tm_min);
    return text;
}

}  // namespace

QueueRow queue_row(const queue::JobInfo& job) {
    return {{job.printer, job_state_text(job.state), std::to_string(job.attempts), day_and_minute(job.created_ms),
             job.last_error.value_or(""), job.job_id},
            queue::has_flag(job.state, queue::StateFlag::retryable),
            queue::has_flag(job.state, queue::StateFlag::cancellable)};
}

Dialog retry_queued_job(const fs::path& data_dir, const std::optional<std::string>& job_id, std::int64_t now_ms) {
    return on_queue(data_dir, job_id, now_ms, "réessayer", [&](queue::JobStore& store) {
        // The store judges the job as it is now, not as the row showed it: the service may have
        // sent or finished it since the list was read, so a refusal is a normal outcome here.
        const auto outcome = store.retry(*job_id, now_ms);
        switch (outcome.status) {
            case queue::RetryStatus::queued:
                return information("Travail relancé", "Le travail pour " + outcome.job->printer +
                                                          " est de nouveau dans la file d'attente.\n"
                                                          "Le service Vellora l'envoie dès que l'imprimante le prend.");
            case queue::RetryStatus::not_found: return error("Travail introuvable.");
            case queue::RetryStatus::full:
                return error("La file d'attente est pleine : le travail n'a pas été relancé.");
            // Leaves the switch for the message below, which reads outcome.job to name the job's
            // present state. Only this case and the queued one use outcome.job; not_found and full
            // answer without it.
            case queue::RetryStatus::not_retryable: break;
        }
        return error("Seul un travail en échec ou de sortie inconnue peut être réessayé (celui-ci est « " +
                     job_state_text(outcome.job->state) + " »).");
    });
}

Dialog cancel_queued_job(const fs::path& data_dir, const std::optional<std::string>& job_id, std::int64_t now_ms) {
    return on_queue(data_dir, job_id, now_ms, "annuler", [&](queue::JobStore& store) {
        // As with a retry, the decision rests on the job's state at this moment. A job that began
        // sending after the list was drawn comes back as too_late, and the message below gives the
        // state it has reached.
        const auto outcome = store.cancel(*job_id, now_ms);
        switch (outcome.status) {
            case queue::CancelStatus::cancelled:
                return information("Travail annulé",
                                   "Le travail pour " + outcome.job->printer + " est annulé : il ne sera pas imprimé.");
            case queue::CancelStatus::not_found: return error("Travail introuvable.");
            case queue::CancelStatus::too_late: break;
        }
        return error("Ce travail a déjà été envoyé à l'imprimante (« " + job_state_text(outcome.job->state) +
                     " ») : il ne peut plus être annulé.");
    });
}

std::optional<fs::path> newest_log_file(const fs::path& log_dir) {
    std::error_code ec;
    std::optional<std::string> newest;
    // The error_code forms keep a missing or unreadable folder from throwing: the loop then ends,
    // and whatever was found up to that point still counts.
    for (fs::directory_iterator it(log_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = path_to_utf8(it->path().filename());
        // Newest means greatest name in byte order, not latest modification. That matches time
        // only for names of fixed width with the largest unit first: a name ending in "_9"
        // outranks one ending in "_10".
        if (name.rfind("stampelo_", 0) == 0 && (!newest || name > *newest)) newest = std::move(name);
    }
    if (!newest) return std::nullopt;
    return log_dir / path_from_utf8(*newest);
}

std::string load_logs(const fs::path& log_dir) {
    const std::string none = "Aucun fichier journal trouvé.";
    std::error_code ec;
    if (!fs::is_directory(log_dir, ec)) return none;
    const auto file = newest_log_file(log_dir);
    if (!file) return none;
    const std::string failure = "Erreur lors de la lecture du journal: ";
    // The newest match is chosen by name alone, so it may turn out to be a folder; that is
    // reported rather than passing on to an older file.
    if (!fs::is_regular_file(*file, ec)) return failure + path_to_utf8(*file) + " n'est pas un fichier";
    std::ifstream in(*file, std::ios::binary);
    if (!in) return failure + "ouverture impossible de " + path_to_utf8(*file);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration. Binary mode leaves line endings and all bytes as they are in the file.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return failure + "lecture impossible de " + path_to_utf8(*file);
    // Applied to the whole content once read, so a sequence is not cut at a buffer boundary and
    // the window receives well-formed UTF-8.
    return valid_utf8(std::move(content));
}

}  // namespace vellora::gui
