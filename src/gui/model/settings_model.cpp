#include "gui/model/settings_model.h"

#include "base/encoding_names.h"
#include "base/paper.h"
#include "gui/model/setting_values.h"
#include "gui/model/shell_model.h"

namespace vellora::gui {

SettingsPageValues settings_page_values(const Json& settings, bool https) {
    return {
        shown_setting(settings, "port", "5789"),
        shown_setting(settings, "default_printer_width", paper_name(DEFAULT_PAPER)),
        shown_setting(settings, "default_encoding", ASCII_ENCODING),
        setting_flag(settings, "force_ascii_for_all", true) ? "✅ Activé (toutes imprimantes)" : "❌ Désactivé",
        api_url(settings, https),
    };
}

ActionOutcome apply_port_setting(std::string_view port_text) {
    const auto port = parse_whole_number(port_text);
    if (!port) return {error_dialog("Veuillez entrer un numéro de port valide."), nullptr};
    if (*port < 1024 || *port > 65535) return {error_dialog("Le port doit être compris entre 1024 et 65535."), nullptr};
    const int new_port = static_cast<int>(*port);
    return {
        information_dialog("Port modifié", "Le port a été changé pour " + std::to_string(new_port) +
                                               ".\nVeuillez redémarrer l'application pour appliquer ce changement."),
        {{"port", new_port}}};
}

ActionOutcome save_all_settings(const std::string& encoding) {
    Json changes = {{"default_encoding", encoding}};
    if (encoding == ASCII_ENCODING) {
        changes["force_ascii_for_all"] = true;
        changes["pos58_encoding"] = ASCII_ENCODING;
        changes["standard_encoding"] = ASCII_ENCODING;
    }
    return {information_dialog(
                "Paramètres enregistrés",
                "Tous les paramètres ont été enregistrés.\nASCII universel avec conversion française activé."),
            std::move(changes)};
}

ListenInfo listen_info(const Json& settings) {
    const Json* host = find_setting(settings, "host");
    const std::string address = host != nullptr && host->is_string() ? host->get<std::string>() : "";
    ListenInfo info;
    if (address.empty() || address == "0.0.0.0" || address == "::") {
        info.text = "Toutes les interfaces (" + (address.empty() ? std::string("0.0.0.0") : address) +
                    ") : les autres ordinateurs du réseau peuvent joindre l'API";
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

}  // namespace vellora::gui
