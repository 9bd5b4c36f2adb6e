#pragma once

// The window's frame without any toolkit: the greeting, the address the
// service serves, and the dialogs about the settings file.

#include <optional>
#include <string>

#include "base/json.h"
#include "gui/model/dialog.h"

namespace vellora::gui {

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

}  // namespace vellora::gui
