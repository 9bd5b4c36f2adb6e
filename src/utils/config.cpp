#include "utils/config.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/local_time.h"
#include "utils/paths.h"

namespace vellora {

namespace fs = std::filesystem;

namespace {

struct SettingsModule {
    SettingsPaths paths;
    Json map;
};

const Logger& stampelo() {
    static const Logger instance{std::string(APP_NAME)};
    return instance;
}

// Set up once, on first use. A failure (data folder not creatable) is kept
// and rethrown to every caller, as the module is unusable then.
SettingsModule& module() {
    static SettingsModule* instance = nullptr;
    static std::exception_ptr failure;
    static std::once_flag once;
    std::call_once(once, [] {
        auto* m = new SettingsModule;
        m->paths.data_dir = resolve_data_dir();
        m->paths.config_file = m->paths.data_dir / "printer_config.json";
        m->paths.log_dir = m->paths.data_dir / "logs";
        try {
            fs::create_directories(m->paths.data_dir);
        } catch (const fs::filesystem_error& e) {
            failure = std::make_exception_ptr(std::runtime_error(
                "Impossible de créer le dossier de données " + path_to_utf8(m->paths.data_dir) + ": " +
                e.code().message()));
            setup_logging();
            delete m;
            return;
        }
        m->map = default_config();
        instance = m;
        setup_logging();
        stampelo().info("Configuration chargée avec encodage ASCII par défaut pour toutes les imprimantes");
    });
    if (!instance) std::rethrow_exception(failure);
    return *instance;
}

}  // namespace

const SettingsPaths& settings_paths() { return module().paths; }

Json& config() { return module().map; }

const Logger& logger() {
    try {
        module();
    } catch (const std::exception&) {
        // The logger still works: setup_logging ran with whatever folder was writable.
    }
    return stampelo();
}

Json default_config() {
    Json c = Json::object();
    c["default_printer_id"] = nullptr;
    c["default_printer_name"] = nullptr;
    c["default_printer_width"] = "58mm";
    c["autostart"] = true;
    c["port"] = PORT;
    c["default_encoding"] = "ascii";
    c["pos58_encoding"] = "ascii";
    c["standard_encoding"] = "ascii";
    c["force_ascii_for_all"] = true;
    c["force_ascii_for_pos58"] = true;
    c["allow_encoding_override"] = true;
    c["smart_fallback"] = true;
    c["printer_codepage"] = "WPC1252";
    c["fallback_encodings"] = Json::array({"ascii", "cp1252", "cp850", "latin1", "cp437"});
    c["ascii_conversion_mode"] = "smart";
    c["preserve_euro_symbol"] = true;
    c["preserve_ligatures"] = true;
    c["currency"] = "FCFA";
    c["currency_decimals"] = 0;
    c["api_key"] = "";
    c["allowed_origins"] = Json::array();
    c["log_encoding_decisions"] = true;
    c["debug_encoding"] = false;
    return c;
}

bool json_nested_deeper_than(const Json& value, std::size_t levels) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        if (depth > levels) return true;
        for (const Json& child : *v) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

std::string compact_json(const Json& value) {
    if (json_nested_deeper_than(value, MAX_SHOWN_NESTING)) return value.is_array() ? "[...]" : "{...}";
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string display_value(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return "None";
    return compact_json(value);
}

std::string dump_settings(const Json& settings) {
    return settings.dump(4, ' ', false, Json::error_handler_t::replace);
}

void load_config() {
    Json& cfg = config();
    const fs::path& file = settings_paths().config_file;
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("lecture impossible de " + path_to_utf8(file));
        std::ostringstream text;
        text << in.rdbuf();
        Json loaded = Json::parse(text.str());
        if (!loaded.is_object()) throw std::runtime_error("le fichier ne contient pas un objet JSON");
        // The map is copied and written back whole: no setting is nested this deep.
        if (json_nested_deeper_than(loaded, MAX_SHOWN_NESTING))
            throw std::runtime_error("valeurs imbriquées sur plus de " + std::to_string(MAX_SHOWN_NESTING) + " niveaux");
        for (auto& [key, value] : loaded.items()) cfg[key] = std::move(value);
        logger().info("Configuration chargée");
        migrate_config_if_needed();
        validate_config();
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur lors du chargement de la configuration: ") + e.what());
        logger().info("Utilisation de la configuration par défaut");
    }
}

void migrate_config_if_needed() {
    Json& cfg = config();
    auto is_one_of = [](const Json& v, std::initializer_list<const char*> names) {
        if (!v.is_string()) return false;
        const auto& s = v.get_ref<const std::string&>();
        for (const char* n : names)
            if (s == n) return true;
        return false;
    };
    if (is_one_of(cfg.value("default_encoding", Json()), {"utf-8", "cp1252", "cp850", "auto"})) {
        cfg["default_encoding"] = "ascii";
        logger().info("Migration: default_encoding → ascii");
    }
    if (is_one_of(cfg.value("standard_encoding", Json()), {"cp1252", "cp850", "utf-8"})) {
        cfg["standard_encoding"] = "ascii";
        logger().info("Migration: standard_encoding → ascii");
    }
}

void validate_config() {
    Json& cfg = config();
    if (config_flag("force_ascii_for_all", true)) {
        for (const char* key : {"default_encoding", "standard_encoding", "pos58_encoding"}) {
            auto it = cfg.find(key);
            const Json old = it == cfg.end() ? Json() : *it;
            if (old.is_string() && old.get_ref<const std::string&>() == "ascii") continue;
            logger().info(std::string("Force ASCII: ") + key + " " + display_value(old) + " → ascii");
            cfg[key] = "ascii";
        }
    }
    const Json port = cfg.value("port", Json());
    // JSON booleans count as whole numbers 0 and 1, so they fall below the range.
    bool valid = false;
    if (port.is_number_integer()) {
        const auto p = port.get<std::int64_t>();
        valid = p >= 1024 && p <= 65535;
    }
    if (!valid) {
        logger().warning("Port invalide: " + display_value(port) + ", correction vers " + std::to_string(PORT));
        cfg["port"] = PORT;
    }
}

void save_config() {
    try {
        const std::string text = dump_settings(config());
        std::ofstream out(settings_paths().config_file, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out) throw std::runtime_error("ouverture impossible de " + path_to_utf8(settings_paths().config_file));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) throw std::runtime_error("écriture incomplète de " + path_to_utf8(settings_paths().config_file));
        logger().info("Configuration sauvegardée");
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur lors de la sauvegarde de la configuration: ") + e.what());
    }
}

std::optional<std::int64_t> config_integer(std::string_view key) {
    const Json& cfg = config();
    auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

std::string config_text(std::string_view key, std::string_view fallback) {
    const Json& cfg = config();
    auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_string()) return std::string(fallback);
    return it->get<std::string>();
}

bool config_flag(std::string_view key, bool fallback) {
    const Json& cfg = config();
    auto it = cfg.find(key);
    if (it == cfg.end()) return fallback;
    const Json& v = *it;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_null()) return false;
    if (v.is_number_integer()) return v.get<std::int64_t>() != 0;
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_array() || v.is_object()) return !v.empty();
    return fallback;
}

std::optional<fs::path> _resolve_log_dir(const std::vector<fs::path>& candidates) {
    for (const auto& dir : candidates) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) continue;
        const fs::path probe = dir / ".write_test";
        {
            std::ofstream out(probe, std::ios::out | std::ios::trunc);
            if (!out) continue;
        }
        if (!fs::remove(probe, ec) || ec) continue;
        return dir;
    }
    return std::nullopt;
}

std::optional<fs::path> _resolve_log_dir() {
    return _resolve_log_dir(log_dir_candidates(resolve_data_dir() / "logs"));
}

std::string log_file_name(std::chrono::system_clock::time_point day) {
    const std::tm tm = platform::local_time(std::chrono::system_clock::to_time_t(day));
    char name[64];
    std::snprintf(name, sizeof name, "stampelo_%04d%02d%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return name;
}

namespace {

std::mutex log_file_mutex;
std::optional<fs::path> current_log_file;

}  // namespace

const Logger& setup_logging() {
    std::vector<LogHandler> handlers;
    handlers.push_back(make_console_handler());
    std::optional<fs::path> opened;
    if (auto dir = _resolve_log_dir()) {
        // The date is fixed here: the process keeps this file across midnight.
        const fs::path path = *dir / log_file_name(std::chrono::system_clock::now());
        if (auto file = make_file_handler(path_to_utf8(path))) {
            handlers.push_back(std::move(file));
            opened = path;
        }
    }
    {
        std::lock_guard lock(log_file_mutex);
        current_log_file = opened;
    }
    configure_root_logging(std::move(handlers));
    platform::enable_utf8_console();
    return stampelo();
}

std::optional<fs::path> log_file_path() {
    std::lock_guard lock(log_file_mutex);
    return current_log_file;
}

}  // namespace vellora
