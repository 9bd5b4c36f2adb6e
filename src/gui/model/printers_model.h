#pragma once

// The printers page without any toolkit: the printer list and its table
// rows, the row chosen, each printer's state, and making one the default.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "device/printer_discovery.h"
#include "device/printer_status.h"
#include "gui/model/dialog.h"

namespace vellora::gui {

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

// The chosen id names no record, or one without a name.
Dialog printer_not_found_dialog();
Dialog printers_error_dialog(std::string_view error);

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

// Sets default_printer_id, _name and _width for the chosen printer.
ActionOutcome set_default_printer(const Json& settings, const std::vector<PrinterRecord>& printers,
                                  std::optional<int> selected_id);

}  // namespace vellora::gui
