#pragma once

// The dashboard's rules without any toolkit: what the cards, the printer table
// and the settings page show, what each action writes to the settings map, and
// every dialog's title and text. The Qt window (modern_app.h) only draws these.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/delivery.h"
#include "device/printer_discovery.h"
#include "device/printer_status.h"
#include "queue/job_store.h"
#include "base/json.h"

namespace vellora::gui {

struct Dialog {
    enum class Kind { information, warning, error };
    Kind kind = Kind::information;
    std::string title;
    std::string text;
    bool operator==(const Dialog&) const = default;
};

// ---- Shell ----

struct MenuEntry {
    const char* page_id;
    const char* label;
};
inline constexpr MenuEntry MENU_ENTRIES[] = {
    {"dashboard", "Tableau de bord"},
    {"printers", "Imprimantes"},
    {"settings", "Paramètres"},
    {"logs", "Journaux"},
    {"queue", "File d'attente"},
};

// "Hey Caisse," from the login name (first letter upper case, the rest lower
// case); "Hey utilisateur," when there is none.
std::string greeting(const std::optional<std::string>& login_name);

// The address the service serves, as it announces it: with its certificate
// pair, "https://printer." + LOOPBACK_HOST_NAME + ":{port}"; without,
// "http://localhost:{port}" (the settings port, 5789 when absent).
std::string api_url(const Json& settings, bool https);
// Whether the service finds its certificate pair: the same folders, in the
// same order (its program folder, which is the dashboard's, then the install folder).
bool service_serves_https();

// The warning at start when the settings file exists but could not be read.
Dialog load_failure_dialog(const std::string& file, const std::string& error);
// A save that did not reach the disk; the map keeps what the file holds.
Dialog save_failed_dialog(const std::string& error);

// ---- Dashboard page ----

struct StatCard {
    std::string title;
    std::string value;  // may hold a line break
};
// The four cards, in position order, for a printer list of `printer_count`
// records; when the spooler could not be asked, the first card says so.
std::vector<StatCard> stat_cards(const Json& settings, std::size_t printer_count,
                                 const std::optional<std::string>& spooler_error = std::nullopt);

// ---- Printers page ----

// "Par défaut" (its id is default_printer_id) over "Système" (the system's
// default printer) over "Disponible".
std::string printer_status(const PrinterRecord& printer, const Json& settings);

// The printer list and, when the spooler could not be asked, why: the list
// then holds only what other sources gave (Bluetooth COM ports).
struct PrinterListing {
    std::vector<PrinterRecord> printers;
    std::optional<std::string> spooler_error;
};
PrinterListing read_printers();
// What the printers page and the dashboard card say instead of an empty list.
std::string spooler_unreachable_text(const std::string& error);

// One table row: the five shown values and, unshown, the printer's id.
struct PrinterRow {
    std::vector<std::string> values;  // name, status, width, encoding, port, id
};
std::vector<PrinterRow> printer_rows(const std::vector<PrinterRecord>& printers, const Json& settings);

// The row to select after filling the table: the first whose id equals the
// saved default_printer_id; nothing when none is saved or no row matches.
std::optional<std::size_t> default_row(const std::vector<PrinterRow>& rows, const Json& settings);

// The id a selected row carries, when it carries all six values and the
// sixth is a whole number; otherwise the selection does not change.
std::optional<int> row_printer_id(const std::vector<std::string>& row_values);

// The first record with that id.
const PrinterRecord* find_printer(const std::vector<PrinterRecord>& printers, int id);

// A test ticket either goes to a printer or stops at a dialog.
struct TestTarget {
    std::optional<std::string> printer_name;
    std::optional<Dialog> dialog;
};
TestTarget test_default_target(const Json& settings);
TestTarget test_selected_target(const std::vector<PrinterRecord>& printers, std::optional<int> selected_id);

Dialog printers_error_dialog(std::string_view error);
// What became of the test ticket: not handed over, or handed over and then
// known to have failed (paper out, cover open...), is an error that says
// why; handed over without any word from the printer or spooler is a
// warning; only a ticket known to have come out is a success.
Dialog test_result_dialog(const DeliveryOutcome& outcome, const std::string& printer_name);

// The printers page's "État" column: what the printer (or its spooler
// queue) says of itself, read off the window thread.
struct PrinterStateCell {
    enum class Tone { reading, ready, warning, fault, unknown };
    std::string text;  // short: "Prête", "Papier épuisé", ...
    std::string tooltip;
    Tone tone = Tone::reading;
    bool operator==(const PrinterStateCell&) const = default;
};
// Nothing: the status is still being read.
PrinterStateCell printer_state_cell(const std::optional<PrinterStatus>& status);

// Reading a status asks up to four questions, each awaited; a printer that
// does not even take the connection should not hold the page up longer.
inline constexpr std::chrono::milliseconds STATUS_CONNECT_TIMEOUT{std::chrono::seconds(2)};
// The status of one printer of the list, by its own link; never throws.
PrinterStatus read_record_status(const PrinterRecord& printer);

inline constexpr const char* PROGRESS_TITLE = "Impression ASCII en cours";
inline constexpr const char* PROGRESS_HINT = "Conversion française automatique";
std::string progress_text(const std::string& printer_name);

// What an action asks: `changes` (key -> new value; null when there is
// nothing to save) are saved first; the dialog shows only once they are on disk.
struct ActionOutcome {
    Dialog dialog;
    Json changes;
};

// Sets default_printer_id, _name and _width for the chosen printer.
ActionOutcome set_default_printer(const Json& settings, const std::vector<PrinterRecord>& printers,
                                  std::optional<int> selected_id);

// ---- Settings page ----

inline constexpr const char* ENCODING_CHOICES[] = {"ascii", "cp1252", "cp850", "cp437", "latin1"};

struct SettingsPageValues {
    std::string port;      // port_var
    std::string width;     // width_var
    std::string encoding;  // encoding_var
    std::string ascii_mode;
    std::string url;  // url_var
};
SettingsPageValues settings_page_values(const Json& settings, bool https);

// The port field's text as a whole decimal number (blanks around it ignored,
// a leading sign accepted); nothing when it is not one. Numbers too large for
// 64 bits saturate, so they are reported as out of range, not as invalid.
std::optional<std::int64_t> parse_port_text(std::string_view text);

// Sets `port` when the text is a port from 1024 to 65535.
ActionOutcome apply_port_setting(std::string_view port_text);

// Sets default_encoding, and the three ASCII keys when it is "ascii".
ActionOutcome save_all_settings(const std::string& encoding);

// Which interfaces the service listens on (setting `host`, absent: all of
// them), and the warning when that is all of them without an `api_key`.
struct ListenInfo {
    std::string text;
    std::optional<std::string> warning;
};
ListenInfo listen_info(const Json& settings);

// ---- Queue page ----

// The print queue the service keeps in the data folder.
std::filesystem::path jobs_database(const std::filesystem::path& data_dir);

// The jobs the page lists: waiting ones (queued, retrying, being sent) and
// those that need someone (failed, unknown), newest first; at most 100 of each.
struct QueueListing {
    std::vector<queue::JobInfo> jobs;
    std::optional<std::string> error;  // the file could not be read
};
// Reads the file without creating it (no file: no job yet). Never throws.
QueueListing read_queue(const std::filesystem::path& data_dir, std::int64_t now_ms);

std::string job_state_text(queue::JobState state);

// One row: printer, state, attempts, accepted at ("17/12 07:45", local
// time), last error;
// then, unshown, the job's id.
struct QueueRow {
    std::vector<std::string> values;
    bool can_retry = false;
    bool can_cancel = false;
};
QueueRow queue_row(const queue::JobInfo& job);

// "Réessayer" and "Annuler" on the chosen job (by id; none chosen: a
// warning). They write the file as a second process; the service sends a
// job queued again within a second. Never throw.
Dialog retry_queued_job(const std::filesystem::path& data_dir, const std::optional<std::string>& job_id,
                        std::int64_t now_ms);
Dialog cancel_queued_job(const std::filesystem::path& data_dir, const std::optional<std::string>& job_id,
                         std::int64_t now_ms);

// ---- Logs page ----

// The newest "stampelo_" file of the folder (names sorted descending), or nothing.
std::optional<std::filesystem::path> newest_log_file(const std::filesystem::path& log_dir);

// The text the logs page appends: the newest log whole (a byte that is not
// UTF-8 shown as U+FFFD), or the message that says why there is none.
std::string load_logs(const std::filesystem::path& log_dir);

}  // namespace vellora::gui
