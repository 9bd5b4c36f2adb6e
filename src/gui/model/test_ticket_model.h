#pragma once

// The test ticket without any toolkit: which printer it goes to, the texts of
// its progress window, and what its result says.

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "device/delivery.h"
#include "device/printer_discovery.h"
#include "gui/model/dialog.h"

namespace vellora::gui {

// A test ticket either goes to a printer or stops at a dialog.
struct TestTarget {
    std::optional<std::string> printer_name;
    std::optional<Dialog> dialog;
};
// The saved default printer (the dashboard's action card).
TestTarget test_default_target(const Json& settings);
// The printer chosen in the printers table.
TestTarget test_selected_target(const std::vector<PrinterRecord>& printers, std::optional<int> selected_id);

// What became of the test ticket: not handed over, or handed over and then
// known to have failed (paper out, cover open...), is an error that says
// why; handed over without any word from the printer or spooler is a
// warning; only a ticket known to have come out is a success.
Dialog test_result_dialog(const DeliveryOutcome& outcome, const std::string& printer_name);

inline constexpr const char* PROGRESS_TITLE = "Impression ASCII en cours";
inline constexpr const char* PROGRESS_HINT = "Conversion française automatique";
std::string progress_text(const std::string& printer_name);

}  // namespace vellora::gui
