#pragma once

// The settings page without any toolkit: the values it shows, applying the
// port, saving the encoding, and who can reach the API.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "gui/model/dialog.h"

namespace vellora::gui {

inline constexpr const char* ENCODING_CHOICES[] = {"ascii", "cp1252", "cp850", "cp437", "latin1"};

struct SettingsPageValues {
    std::string port;      // port_var
    std::string width;     // width_var
    std::string encoding;  // encoding_var
    std::string ascii_mode;
    std::string url;  // url_var
};
SettingsPageValues settings_page_values(const Json& settings, bool https);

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

}  // namespace vellora::gui
