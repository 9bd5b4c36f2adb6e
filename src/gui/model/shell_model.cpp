#include "gui/model/shell_model.h"

#include <string_view>

#include "base/utf8.h"
#include "gui/model/setting_values.h"
#include "platform/environment.h"
#include "platform/service_host.h"
#include "utils/certificate_pair.h"
#include "utils/paths.h"

namespace vellora::gui {

namespace {

// Upper or lower case of one code point for ASCII and the Latin-1 letters
// (French names); other characters are left as they are.
char32_t to_upper(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    return c;
}
char32_t to_lower(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
}

std::string capitalize(std::string_view name) {
    std::string out;
    std::size_t pos = 0;
    bool first = true;
    while (pos < name.size()) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(name, pos);
        if (c == REPLACEMENT_CHARACTER) {
            out.append(name.substr(start, pos - start));  // keep bytes we cannot read
        } else {
            append_utf8(out, first ? to_upper(c) : to_lower(c));
        }
        first = false;
    }
    return out;
}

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
    return warning_dialog("Paramètres illisibles",
                          "Le fichier de paramètres " + file + " n'a pas pu être lu :\n" + error +
                              "\n\nLes valeurs affichées sont celles par défaut. Aucun changement ne sera enregistré "
                              "tant que ce fichier n'est pas corrigé : il n'est jamais remplacé.");
}

Dialog save_failed_dialog(const std::string& error_text) {
    return error_dialog("Les paramètres n'ont pas été enregistrés :\n" + error_text);
}

}  // namespace vellora::gui
