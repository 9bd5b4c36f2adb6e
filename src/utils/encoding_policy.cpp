#include "utils/encoding_policy.h"

#include <array>
#include <iomanip>

#include "base/encoding_names.h"
#include "platform/console.h"
#include "utils/config.h"

namespace vellora {

namespace {

constexpr std::array<std::string_view, 6> kAcceptedEncodings{ASCII_ENCODING, "cp1252", "cp850",
                                                             "latin1",       "cp437",  "utf-8"};

// Report members that come straight from the settings, with their fallbacks.
const std::array<std::pair<const char*, Json>, 7>& reported_settings() {
    static const std::array<std::pair<const char*, Json>, 7> members{{
        {"default_encoding", ASCII_ENCODING},
        {"pos58_encoding", ASCII_ENCODING},
        {"standard_encoding", ASCII_ENCODING},
        {"force_ascii_for_all", true},
        {"force_ascii_for_pos58", true},
        {"smart_fallback", true},
        {"ascii_conversion_mode", "smart"},
    }};
    return members;
}

}  // namespace

std::string get_optimal_encoding_for_printer(std::string_view printer_name) {
    if (printer_name.empty()) return ASCII_ENCODING;
    const std::string name(printer_name);
    if (config_flag("force_ascii_for_all", true)) {
        if (config_flag("log_encoding_decisions", true)) {
            logger().info("Force ASCII pour toutes imprimantes: " + name + " → ascii");
        }
        return ASCII_ENCODING;
    }
    const std::string encoding = config_text("default_encoding", ASCII_ENCODING);
    if (config_flag("log_encoding_decisions", true)) {
        logger().info("Encodage pour " + name + ": " + encoding);
    }
    return encoding;
}

bool set_printer_encoding(std::string_view printer_name, std::string_view encoding) {
    const std::string name(printer_name);
    const std::string enc(encoding);
    if (!config_flag("allow_encoding_override", true)) {
        logger().warning("Modification d'encodage désactivée dans la configuration");
        return false;
    }
    bool accepted = false;
    for (auto e : kAcceptedEncodings) accepted = accepted || e == encoding;
    if (!accepted) {
        logger().error("Encodage invalide: " + enc);
        return false;
    }
    if (config_flag("force_ascii_for_all", true) && encoding != ASCII_ENCODING) {
        logger().warning("Attention: Changement d'encodage de ASCII vers " + enc + " pour " + name);
    }
    config()["default_encoding"] = enc;
    logger().info("Encodage modifié pour " + name + ": " + enc);
    save_config();
    return true;
}

Json get_encoding_info() {
    const Json& cfg = config();
    Json info = Json::object();
    for (const auto& [key, fallback] : reported_settings()) {
        auto it = cfg.find(key);
        info[key] = it == cfg.end() ? fallback : *it;
    }
    info["available_encodings"] = Json::array({ASCII_ENCODING, "cp1252", "cp850", "latin1", "cp437"});
    info["recommended"] = Json{{"ALL", ASCII_ENCODING},
                               {"POS-58", ASCII_ENCODING},
                               {"Epson", ASCII_ENCODING},
                               {"Star", ASCII_ENCODING},
                               {"Generic", ASCII_ENCODING}};
    return info;
}

void test_encoding_configuration(std::ostream& out) {
    out << "🧪 TEST CONFIGURATION ENCODAGE ASCII PAR DÉFAUT\n";
    out << std::string(50, '=') << '\n';
    const std::array<std::pair<const char*, const char*>, 5> cases{{
        {"POS-58", "Test POS-58"},
        {"POS58 Printer", "Test POS58"},
        {"Epson TM-T88V", "Test Epson"},
        {"Star TSP100", "Test Star"},
        {"Generic Printer", "Test Generic"},
    }};
    for (const auto& [printer, description] : cases) {
        // The width applies to the description only and pads on the right: "Test POS-58" has 11
        // characters and gets 4 spaces, which lines up the arrows.
        out << std::left << std::setw(15) << description << std::setw(0) << " → "
            << get_optimal_encoding_for_printer(printer) << '\n';
    }
    out << "\nConfiguration actuelle:\n";
    const Json info = get_encoding_info();
    for (const auto& [key, fallback] : reported_settings()) {
        // info is const, and indexing a const JSON object requires the key to exist. That holds
        // because get_encoding_info fills each key of this same table.
        out << "  " << key << ": " << display_value(info[key]) << '\n';
    }
}

void log_system_encoding_info() {
    // Leaves before the report is built, so a normal start costs a single lookup.
    if (!config_flag("debug_encoding", false)) return;
    const Logger& log = logger();
    log.info("=== Informations encodage système - ASCII par défaut ===");
    log.info(std::string("Plateforme: ") + platform::platform_identifier());
    log.info("Encodage par défaut C++ (std::string): utf-8");
    log.info("Encodage système fichiers: utf-8");
    // Written only when there is a standard output to describe, which a process without a console
    // may lack.
    if (platform::has_standard_output()) log.info("Encodage stdout: utf-8");
    log.info("=== Configuration encodage application - ASCII UNIVERSEL ===");
    const Json info = get_encoding_info();
    for (const auto& [key, fallback] : reported_settings()) {
        log.info(std::string(key) + ": " + display_value(info[key]));
    }
}

}  // namespace vellora
