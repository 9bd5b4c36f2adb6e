#include "utils/config.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "base/encoding_names.h"
#include "base/paper.h"
#include "platform/console.h"
#include "platform/local_time.h"
#include "platform/replace_file.h"
#include "utils/paths.h"

namespace vellora {

namespace fs = std::filesystem;

namespace {

// The state behind config(), settings_paths() and config_load_error(). Those functions hand out
// references into map and paths, so the single instance is never destroyed once set up.
struct SettingsModule {
    SettingsPaths paths;
    Json map;
    std::optional<std::string> load_error;
};

// Gives the logger without going through module(). The set-up code inside call_once must use this
// one: logger() would call module() again and wait on the same once_flag.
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
            failure = std::make_exception_ptr(std::runtime_error("Impossible de créer le dossier de données " +
                                                                 path_to_utf8(m->paths.data_dir) + ": " +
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
    // Calling module() first makes sure that the log handlers are installed before the first
    // message is written.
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
    c["default_printer_width"] = paper_name(DEFAULT_PAPER);
    c["autostart"] = true;
    c["port"] = PORT;
    c["default_encoding"] = ASCII_ENCODING;
    c["pos58_encoding"] = ASCII_ENCODING;
    c["standard_encoding"] = ASCII_ENCODING;
    c["force_ascii_for_all"] = true;
    c["force_ascii_for_pos58"] = true;
    c["allow_encoding_override"] = true;
    c["smart_fallback"] = true;
    c["printer_codepage"] = "WPC1252";
    c["fallback_encodings"] = Json::array({ASCII_ENCODING, "cp1252", "cp850", "latin1", "cp437"});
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

std::string dump_settings(const Json& settings) { return settings.dump(4, ' ', false, Json::error_handler_t::replace); }

namespace {

// Where the JSON reader stopped (`byte` counts from 1), as a person finds it in an editor.
std::string json_syntax_error(const std::string& text, std::size_t byte) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return "le fichier est vide";
    const std::size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            // UTF-8 continuation bytes (10xxxxxx) do not advance the column, so an accented letter
            // counts as one character, as in an editor.
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "JSON invalide à la ligne " + std::to_string(line) + ", colonne " + std::to_string(column);
}

// The settings file as an object; throws with the reason when it is not one.
Json read_settings_file(const fs::path& file) {
    // Binary mode keeps the bytes as they are on disk, so the parser's byte position matches the
    // text that json_syntax_error walks.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("lecture impossible de " + path_to_utf8(file));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw std::runtime_error("lecture impossible de " + path_to_utf8(file));
    Json loaded;
    try {
        loaded = Json::parse(text.str());
    } catch (const Json::parse_error& e) {
        // The parser's own exception is turned into a line and column message, which load_config
        // stores and the save functions show to the user.
        throw std::runtime_error(json_syntax_error(text.str(), e.byte));
    }
    if (!loaded.is_object()) throw std::runtime_error("le fichier ne contient pas un objet JSON");
    // The map is copied and written back whole: no setting is nested this deep.
    if (json_nested_deeper_than(loaded, MAX_SHOWN_NESTING))
        throw std::runtime_error("valeurs imbriquées sur plus de " + std::to_string(MAX_SHOWN_NESTING) + " niveaux");
    return loaded;
}

// What a save writes over the file's own members: default keys in table order,
// then the others in the order they come; a default key neither in the file
// nor changed is left out (it keeps its default when read).
Json merged_for_save(const Json& on_disk, const Json& changes) {
    Json out = Json::object();
    const Json defaults = default_config();
    // Places one key, at most once: a changed value wins over the one on disk. With {"x": 1,
    // "port": 6000} on disk and {"port": 7000} as changes, the first pass places port 7000, the
    // second adds x, and the result is {"port": 7000, "x": 1}. A change to null is still a change
    // and is written as null.
    auto take = [&](const std::string& key) {
        if (out.contains(key)) return;
        if (auto c = changes.find(key); c != changes.end()) {
            out[key] = *c;
        } else if (auto d = on_disk.find(key); d != on_disk.end()) {
            out[key] = *d;
        }
    };
    for (const auto& [key, value] : defaults.items()) take(key);
    for (const auto& [key, value] : on_disk.items()) take(key);
    for (const auto& [key, value] : changes.items()) take(key);
    return out;
}

// Logs the reason and hands it back in the result, so each refusal leaves a trace even if the
// caller shows only the saved flag.
SaveResult refuse_save(std::string error) {
    logger().error("Erreur lors de la sauvegarde de la configuration: " + error);
    return {false, std::move(error)};
}

}  // namespace

// Throws only what config() throws when the data folder is missing; a bad file is recorded in
// load_error instead. The map is not reset first, so a key absent from the file keeps the value it
// already has.
void load_config() {
    Json& cfg = config();
    std::optional<std::string>& load_error = module().load_error;
    const fs::path& file = settings_paths().config_file;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        // No file is a normal first start and not a failure, so an earlier error is cleared and
        // save_config may create the file.
        load_error.reset();
        return;
    }
    try {
        // The file is parsed and checked in full before the map is touched, so a broken file
        // cannot leave half of its values in it.
        Json loaded = read_settings_file(file);
        load_error.reset();
        for (auto& [key, value] : loaded.items()) cfg[key] = std::move(value);
        logger().info("Configuration chargée");
        // Runs after the merge, since both steps must see the file's values. They change only the
        // map; the file keeps its old values until something saves.
        migrate_config_if_needed();
        validate_config();
    } catch (const std::exception& e) {
        load_error = e.what();
        logger().error(std::string("Erreur lors du chargement de la configuration: ") + e.what());
        logger().info("Utilisation de la configuration par défaut");
    }
}

std::optional<std::string> config_load_error() { return module().load_error; }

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
        cfg["default_encoding"] = ASCII_ENCODING;
        logger().info("Migration: default_encoding → ascii");
    }
    if (is_one_of(cfg.value("standard_encoding", Json()), {"cp1252", "cp850", "utf-8"})) {
        cfg["standard_encoding"] = ASCII_ENCODING;
        logger().info("Migration: standard_encoding → ascii");
    }
}

void validate_config() {
    Json& cfg = config();
    if (config_flag("force_ascii_for_all", true)) {
        for (const char* key : {"default_encoding", "standard_encoding", "pos58_encoding"}) {
            auto it = cfg.find(key);
            const Json old = it == cfg.end() ? Json() : *it;
            if (old.is_string() && old.get_ref<const std::string&>() == ASCII_ENCODING) continue;
            logger().info(std::string("Force ASCII: ") + key + " " + display_value(old) + " → ascii");
            cfg[key] = ASCII_ENCODING;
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

SaveResult save_config_changes(const Json& changes) {
    try {
        const fs::path& file = settings_paths().config_file;
        std::error_code ec;
        Json base;
        // A link whose target is missing fails exists() but passes is_symlink(). It then goes to
        // the read, which fails and refuses the save, rather than being treated as no file and
        // replaced.
        if (fs::exists(file, ec) || fs::is_symlink(file, ec)) {
            try {
                base = merged_for_save(read_settings_file(file), changes);
            } catch (const std::exception& e) {
                return refuse_save("le fichier " + path_to_utf8(file) + " est illisible (" + e.what() +
                                   ") ; il n'est pas réécrit tant qu'il n'est pas corrigé");
            }
        } else {
            // Works on a copy of the map, so a write that fails leaves the settings in memory as
            // they were.
            base = config();
            for (const auto& [key, value] : changes.items()) base[key] = value;
        }
        std::string error;
        if (!platform::replace_file_atomically(file, dump_settings(base), error)) return refuse_save(error);
        logger().info("Configuration sauvegardée");
        return {true, {}};
    } catch (const std::exception& e) {
        return refuse_save(e.what());
    }
}

bool save_config() {
    try {
        // Checks the last load, not the file as it is now: after the user repairs the file,
        // load_config must run again before this function saves. save_config_changes does not look
        // at this error and re-reads the file itself.
        if (const auto& failure = module().load_error) {
            refuse_save("le fichier " + path_to_utf8(settings_paths().config_file) + " n'a pas pu être lu (" +
                        *failure + ") ; il n'est pas réécrit tant qu'il n'est pas corrigé");
            return false;
        }
        // Passing the whole map as changes makes each of its keys win over the file, while keys
        // found only in the file survive the merge.
        return save_config_changes(config()).saved;
    } catch (const std::exception& e) {
        return refuse_save(e.what()).saved;
    }
}

std::optional<std::int64_t> setting_integer(const Json& settings, std::string_view key) {
    auto it = settings.find(key);
    if (it == settings.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

std::string setting_text(const Json& settings, std::string_view key, std::string_view fallback) {
    auto it = settings.find(key);
    if (it == settings.end() || !it->is_string()) return std::string(fallback);
    return it->get<std::string>();
}

Json setting_value(const Json& settings, std::string_view key, Json fallback) {
    auto it = settings.find(key);
    return it == settings.end() ? std::move(fallback) : *it;
}

std::optional<std::int64_t> config_integer(std::string_view key) { return setting_integer(config(), key); }

std::string config_text(std::string_view key, std::string_view fallback) {
    return setting_text(config(), key, fallback);
}

// Text counts by being non-empty, not by its meaning: "false" and "0" are both true. A null that
// is present gives false, not the fallback.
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

// Tests by really writing, as a folder can exist and still refuse new files. Folders created for a
// candidate that is then rejected are left in place.
std::optional<fs::path> _resolve_log_dir(const std::vector<fs::path>& candidates) {
    for (const auto& dir : candidates) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) continue;
        // The inner block closes the stream before the removal below; Windows does not normally
        // delete a file that is still open.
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

std::optional<fs::path> _resolve_log_dir() { return _resolve_log_dir(log_dir_candidates(resolve_data_dir() / "logs")); }

std::string log_file_name(std::chrono::system_clock::time_point day) {
    const std::tm tm = platform::local_time(std::chrono::system_clock::to_time_t(day));
    char name[64];
    // std::tm counts years from 1900 and months from 0, so both are shifted; January, tm_mon 0,
    // prints as 01.
    std::snprintf(name, sizeof name, "stampelo_%04d%02d%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return name;
}

namespace {

// Guards current_log_file, which setup_logging writes and log_file_path may read from another
// thread.
std::mutex log_file_mutex;
std::optional<fs::path> current_log_file;

}  // namespace

// Must not call module(), logger() or settings_paths(), because module() runs it inside its
// call_once. It therefore finds the data folder again through _resolve_log_dir. With no writable
// folder, or a file that cannot be opened, logging goes on with the console alone.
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
        // Assigned even when empty, so log_file_path does not go on naming a file from an earlier
        // set-up.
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
