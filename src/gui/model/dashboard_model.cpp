#include "gui/model/dashboard_model.h"

#include "base/encoding_names.h"
#include "base/paper.h"
#include "gui/model/setting_values.h"

namespace vellora::gui {

std::vector<StatCard> stat_cards(const Json& settings, std::size_t printer_count,
                                 const std::optional<std::string>& spooler_error) {
    const Json* name = find_setting(settings, "default_printer_name");
    const bool has_name =
        name != nullptr && !name->is_null() && !(name->is_string() && name->get_ref<const std::string&>().empty());
    const std::string default_line = (has_name ? display_value(*name) : "Non définie") + "\n(" +
                                     shown_setting(settings, "default_printer_width", paper_name(DEFAULT_PAPER)) + ")";

    std::string encoding;
    if (setting_flag(settings, "force_ascii_for_all", true)) {
        encoding = "ASCII pour toutes";
    } else {
        const std::string name_of = shown_setting(settings, "default_encoding", ASCII_ENCODING);
        encoding = name_of == ASCII_ENCODING ? "ASCII (universel)" : name_of + " → ASCII";
    }
    return {
        {"Imprimantes", spooler_error ? "Spouleur\ninjoignable" : std::to_string(printer_count)},
        {"Imprimante par défaut", default_line},
        {"Port API", shown_setting(settings, "port", "5789")},
        {"Encodage", encoding},
    };
}

}  // namespace vellora::gui
