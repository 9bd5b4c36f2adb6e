#include "installer/install_steps.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "installer/added_entries.h"

namespace vellora::installer {

using platform::InstallerSystem;

namespace {

const std::string HTTPS_OFF = "HTTPS desactive \xE2\x80\x94 l'API tournera en HTTP.";
// Beside the programs, so that moving them in and out never crosses volumes.
const std::string STAGING_DIR = std::string(INSTALL_DIR) + "\\_nouveau";
const std::string BACKUP_DIR = std::string(INSTALL_DIR) + "\\_ancien";

std::string in_install_dir(const std::string& name) { return std::string(INSTALL_DIR) + "\\" + name; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The first n characters of a UTF-8 text (never a cut inside a character).
std::string first_characters(const std::string& text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < n; ++count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

// A command's message: its error text, or its output when that is empty.
std::string message_of(const platform::CommandResult& r) {
    return first_characters(r.error.empty() ? r.output : r.error, 200);
}

// Batch files: CR LF after every line.
std::string batch_file(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

bool same_digest(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(a);
    lower(b);
    return a == b;
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

platform::CommandResult query_service(InstallerSystem& sys) { return sys.run("sc query " + quoted(SERVICE_NAME), 10); }

bool service_exists(const platform::CommandResult& query) {
    return query.exit_code == 0 && contains(query.output, "SERVICE_NAME");
}

// icacls with its exit code checked; false (and the reason logged) on failure.
bool grant(InstallerSystem& sys, const LogFn& log, const std::string& arguments) {
    const auto r = sys.run("icacls " + arguments, 15);
    if (r.exit_code == 0) return true;
    log("Erreur droits (code " + std::to_string(r.exit_code) + ") : " + message_of(r));
    return false;
}

void _make_shortcut(InstallerSystem& sys, platform::ShellLinks& shell, const std::string& target,
                    const std::string& link_path, const std::string& description, const std::string& icon) {
    platform::ShortcutSpec link{link_path, target, INSTALL_DIR, description, {}};
    if (!icon.empty() && sys.exists(icon)) link.icon = icon;
    shell.save(link);
}

// Puts back what a failed swap had already moved: new files out, old ones in.
struct Swapped {
    std::string name;
    bool had_old = false;
    bool placed = false;
};

void roll_back(InstallerSystem& sys, const std::vector<Swapped>& swapped) {
    for (auto it = swapped.rbegin(); it != swapped.rend(); ++it) {
        const std::string target = in_install_dir(it->name);
        try {
            if (it->placed) sys.remove_file(target);
            if (it->had_old) sys.move_file(BACKUP_DIR + "\\" + it->name, target);
        } catch (const std::exception&) {
            // The backup stays in _ancien: the next run or the support finds it there.
        }
    }
}

void remove_if_there(InstallerSystem& sys, const std::string& folder) {
    try {
        if (sys.exists(folder)) sys.remove_tree(folder);
    } catch (const std::exception&) {
    }
}

// The settings the service reads (port, host), as far as the file says.
nlohmann::json read_settings(InstallerSystem& sys) {
    const std::string file = data_dir(sys) + "\\printer_config.json";
    try {
        if (sys.exists(file)) {
            auto settings = nlohmann::json::parse(sys.read_file(file));
            if (settings.is_object()) return settings;
        }
    } catch (const std::exception&) {
    }
    return nlohmann::json::object();
}

// The last entry of the service's error log, on one line; empty when none.
std::string last_service_error(InstallerSystem& sys) {
    const std::string file = in_install_dir("logs\\service_error.log");
    std::string text;
    try {
        if (!sys.exists(file)) return {};
        text = sys.read_file(file);
    } catch (const std::exception&) {
        return {};
    }
    // Entries start with a line feed and "[date] ".
    const auto start = text.rfind("\n[");
    std::string entry = text.substr(start == std::string::npos ? 0 : start + 1);
    const auto end = entry.find('\n');
    entry = entry.substr(0, end);
    while (!entry.empty() && (entry.back() == '\r' || entry.back() == ' ')) entry.pop_back();
    return first_characters(entry, 300);
}

}  // namespace

std::string https_address(int port) {
    return std::string("https://printer.") + LOOPBACK_HOST_NAME + ":" + std::to_string(port);
}

std::string platform_origin() { return std::string("https://") + PLATFORM_WEB_DOMAIN; }

std::string programdata_dir(InstallerSystem& sys) {
    auto value = sys.environment("PROGRAMDATA");
    return value && !value->empty() ? *value : std::string("C:\\ProgramData");
}

std::string data_dir(InstallerSystem& sys) { return programdata_dir(sys) + "\\Vellora"; }

std::string _get_short_path(InstallerSystem& sys, const std::string& path) {
    std::string short_path = sys.short_path_name(path);
    return short_path.empty() ? path : short_path;
}

bool stop_running_programs(InstallerSystem& sys, const LogFn& log) {
    const auto query = query_service(sys);
    if (service_exists(query) && !contains(query.output, "STOPPED")) {
        log("Arret du service Vellora...");
        sys.run("sc stop " + quoted(SERVICE_NAME), 15);
        bool stopped = false;
        for (int second = 0; second < 30 && !stopped; ++second) {
            sys.sleep_seconds(1);
            stopped = contains(query_service(sys).output, "STOPPED");
        }
        if (!stopped) {
            log("Erreur : le service Vellora ne s'arrete pas ; aucun fichier n'a ete modifie.");
            return false;
        }
    }
    // A dashboard that is open holds its program file; it is started again from its shortcut.
    sys.run("taskkill /F /IM Vellora_Config.exe", 15);
    return true;
}

bool step_copy_files(InstallerSystem& sys, const InstallPlan& plan, const LogFn& log) {
    log("Copie des fichiers...");
    if (!stop_running_programs(sys, log)) return false;

    // Every new file is first copied beside the install folder's files, then
    // swapped in; settings, certificate and logs are never touched.
    sys.create_directories(INSTALL_DIR, true);
    remove_if_there(sys, STAGING_DIR);
    remove_if_there(sys, BACKUP_DIR);
    sys.create_directories(STAGING_DIR, true);
    sys.create_directories(BACKUP_DIR, true);
    std::vector<std::string> names;
    try {
        for (const char* name : PAYLOAD_FILES) {
            const std::string source = plan.source_dir + "\\" + name;
            if (!sys.exists(source)) continue;
            sys.copy_file(source, STAGING_DIR + "\\" + name);
            names.push_back(name);
        }
        sys.write_file(STAGING_DIR + "\\start.bat",
                       batch_file({"@echo off", "echo Demarrage de Vellora...", quoted(SERVICE_EXE)}));
        names.push_back("start.bat");
    } catch (const std::exception& e) {
        remove_if_there(sys, STAGING_DIR);
        log(std::string("Erreur : copie impossible (") + e.what() + ") ; aucun fichier n'a ete remplace.");
        return false;
    }

    std::vector<Swapped> swapped;
    for (const auto& name : names) {
        const std::string target = in_install_dir(name);
        try {
            Swapped s{name, sys.exists(target), false};
            if (s.had_old) sys.move_file(target, BACKUP_DIR + "\\" + name);
            swapped.push_back(s);
            sys.move_file(STAGING_DIR + "\\" + name, target);
            swapped.back().placed = true;
        } catch (const std::exception& e) {
            roll_back(sys, swapped);
            remove_if_there(sys, STAGING_DIR);
            log("Erreur : impossible de remplacer " + name + " (" + e.what() + ").");
            log("Les fichiers precedents ont ete remis en place.");
            return false;
        }
    }
    remove_if_there(sys, STAGING_DIR);
    remove_if_there(sys, BACKUP_DIR);
    sys.create_directories(in_install_dir("static"), true);

    // The data folder: a fresh installation listens on this computer only.
    const std::string data = data_dir(sys);
    sys.create_directories(data + "\\logs", true);
    const std::string settings = data + "\\printer_config.json";
    if (!sys.exists(settings)) {
        sys.write_file(settings, nlohmann::ordered_json{{"host", "127.0.0.1"}}.dump(4));
        log("Parametres crees : API accessible depuis cet ordinateur seulement (127.0.0.1).");
    }
    // Users may save the settings (the dashboard runs without rights); the
    // service's logs are written by SYSTEM and only administrators change them.
    bool ok = grant(sys, log, quoted(settings) + " /grant " + SID_USERS + ":M /Q");
    ok = grant(sys, log,
               quoted(data + "\\logs") + " /inheritance:r /grant:r " + SID_SYSTEM + ":(OI)(CI)F " +
                   SID_ADMINISTRATORS + ":(OI)(CI)F " + SID_USERS + ":(OI)(CI)RX /T /Q") &&
         ok;
    log("Fichiers copies.");
    return ok;
}

bool step_setup_https(InstallerSystem& sys, const InstallPlan& plan, const LogFn& log) {
    InstallReport& report = *plan.report;
    log("Configuration HTTPS (certificat local)...");
    const std::string bundled = plan.source_dir + "\\mkcert.exe";
    if (sys.exists(bundled)) {
        sys.copy_file(bundled, MKCERT_EXE);
        log("mkcert embarque copie.");
    } else if (sys.exists(MKCERT_EXE) && plan.mkcert_sha256.empty()) {
        log("mkcert deja installe.");
    } else {
        log("Telechargement de mkcert...");
        try {
            // Without a known digest nothing downloaded could be trusted.
            if (plan.mkcert_sha256.empty()) throw platform::InstallerSystemError("empreinte SHA-256 non configuree");
            sys.download(plan.mkcert_url, MKCERT_EXE);
            const std::string digest = sys.sha256_file(MKCERT_EXE);
            if (!same_digest(digest, plan.mkcert_sha256))
                throw platform::InstallerSystemError("empreinte SHA-256 inattendue : " + digest);
        } catch (const std::exception& e) {
            // Whatever arrived is never run.
            try {
                if (sys.exists(MKCERT_EXE)) sys.remove_file(MKCERT_EXE);
            } catch (const std::exception&) {
            }
            log(std::string("Avertissement : impossible de telecharger mkcert (") + e.what() + ")");
            log(HTTPS_OFF);
            report.warnings.push_back("HTTPS desactive : mkcert indisponible");
            return true;
        }
        log("mkcert telecharge.");
    }

    // The authority lives in the install folder (CAROOT), not in the profile
    // of whoever typed the administrator password.
    sys.create_directories(CA_DIR, true);
    if (!grant(sys, log,
               quoted(CA_DIR) + " /inheritance:r /grant:r " + SID_SYSTEM + ":(OI)(CI)F " + SID_ADMINISTRATORS +
                   ":(OI)(CI)F /T /Q"))
        report.warnings.push_back("droits de l'autorite locale non restreints");
    const std::string mkcert = "set \"CAROOT=" + std::string(CA_DIR) + "\"&& " + quoted(MKCERT_EXE);

    // An upgrade or a repair keeps the pair that browsers already trust, when
    // the authority in the install folder made it.
    const bool keep = sys.exists(CERT_FILE) && sys.exists(KEY_FILE) && sys.exists(std::string(CA_DIR) + "\\rootCA.pem");
    if (!keep) {
        log("Generation du certificat SSL...");
        sys.set_working_directory(INSTALL_DIR);
        // The first run also makes the authority (an RSA key): more than 30 s on a slow machine.
        const auto cert = sys.run(mkcert + " -cert-file cert.pem -key-file key.pem printer." + LOOPBACK_HOST_NAME, 120);
        if (cert.exit_code != 0 || !sys.exists(CERT_FILE)) {
            log("Avertissement cert : " + message_of(cert));
            log(HTTPS_OFF);
            report.warnings.push_back("HTTPS desactive : certificat non genere");
            return true;
        }
    }
    if (!grant(sys, log,
               quoted(KEY_FILE) + " /inheritance:r /grant:r " + SID_SYSTEM + ":F " + SID_ADMINISTRATORS + ":F /Q"))
        report.warnings.push_back("droits de key.pem non restreints");
    log(keep ? "Certificat SSL existant conserve : cert.pem / key.pem" : "Certificat SSL genere : cert.pem / key.pem");

    // Trusted for every user of the machine: the LocalMachine root store.
    log("Installation du certificat de confiance (CA)...");
    try {
        const std::string thumbprint = sys.add_machine_root_certificate(std::string(CA_DIR) + "\\rootCA.pem");
        record_added(sys, {AddedKind::root_certificate, thumbprint, "", ""});
        log("Autorite locale ajoutee aux racines de confiance de l'ordinateur.");
    } catch (const std::exception& e) {
        log(std::string("Avertissement CA : ") + first_characters(e.what(), 200));
        report.warnings.push_back("autorite locale non approuvee : les navigateurs refuseront le certificat");
    }
    report.https = true;
    log("HTTPS actif : " + https_address());
    return true;
}

namespace {

// One entry of a policy list: numbered REG_SZ values under a key.
struct ListEntry {
    std::string key;
    std::string value;
    std::string browser;  // for the log
};

std::vector<ListEntry> wanted_list_entries() {
    static const std::array<std::pair<const char*, const char*>, 4> roots{{
        {"SOFTWARE\\Policies\\Google\\Chrome", "Chrome"},
        {"SOFTWARE\\Policies\\Google\\Chrome\\Beta", "Chrome Beta"},
        {"SOFTWARE\\Policies\\Microsoft\\Edge", "Edge"},
        {"SOFTWARE\\Policies\\Microsoft\\Edge\\Beta", "Edge Beta"},
    }};
    std::vector<ListEntry> entries;
    for (const auto& [root, browser] : roots)
        for (const char* list : POLICY_LISTS) entries.push_back({std::string(root) + "\\" + list, platform_origin(), browser});
    entries.push_back({FIREFOX_SKIP_DOMAINS, PLATFORM_WEB_DOMAIN, "Firefox"});
    return entries;
}

// Appends value to the numbered list under key unless it is there: entries
// that IT manages stay, ours goes after the last index, once.
void append_to_list(InstallerSystem& sys, const std::string& key, const std::string& value) {
    int last = 0;
    for (const auto& [name, present] : sys.registry_strings(key)) {
        if (present == value) return;
        if (!name.empty() && name.size() < 9 &&
            std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
            last = std::max(last, std::stoi(name));
    }
    const std::string name = std::to_string(last + 1);
    sys.set_registry_strings(key, {{name, value}});
    record_added(sys, {AddedKind::policy_value, key, name, value});
}

// Of the list values recorded as ours, those an earlier version wrote and
// this one no longer wants (the insecure-context list, the [*.] patterns that
// let every subdomain reach the LAN) go, and those that no longer hold what
// was written (IT reused the index) are no longer ours: both leave the record.
void take_back_stale_values(InstallerSystem& sys, const std::vector<ListEntry>& wanted, const LogFn& log) {
    std::vector<AddedEntry> stale;
    for (const auto& entry : read_added(sys)) {
        if (entry.kind != AddedKind::policy_value) continue;
        const bool is_wanted = std::any_of(wanted.begin(), wanted.end(), [&](const ListEntry& w) {
            return w.key == entry.key && w.value == entry.value;
        });
        try {
            const auto values = sys.registry_strings(entry.key);
            const auto it = values.find(entry.name);
            const bool held = it != values.end() && it->second == entry.value;
            if (held && !is_wanted) sys.delete_registry_value(entry.key, entry.name);
            if (!held || !is_wanted) stale.push_back(entry);
        } catch (const std::exception& e) {
            log("Ancienne politique non retiree : " + entry.key + " (" + e.what() + ").");
        }
    }
    forget_added(sys, stale);
}

}  // namespace

bool step_setup_chrome_policy(InstallerSystem& sys, const InstallPlan&, const LogFn& log) {
    const auto wanted = wanted_list_entries();
    take_back_stale_values(sys, wanted, log);
    // One log line per browser, once all of its lists are written.
    std::string browser;
    std::string failure;
    auto finish = [&] {
        if (browser.empty()) return;
        log("Politique " + browser + (failure.empty() ? " configuree (LNA)." : " ignoree (" + failure + ")."));
        failure.clear();
    };
    for (const auto& entry : wanted) {
        if (entry.browser != browser) {
            finish();
            browser = entry.browser;
        }
        if (!failure.empty()) continue;
        try {
            append_to_list(sys, entry.key, entry.value);
            // Firefox keeps its own certificate store: it should also trust the
            // machine's roots, where the local authority is. A value IT set stays IT's.
            if (entry.browser == "Firefox" && !sys.registry_dword(FIREFOX_CERTIFICATES, "ImportEnterpriseRoots")) {
                sys.set_registry_dword(FIREFOX_CERTIFICATES, "ImportEnterpriseRoots", 1);
                record_added(sys, {AddedKind::policy_dword, FIREFOX_CERTIFICATES, "ImportEnterpriseRoots", "1"});
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    finish();
    log("Acces a la boucle locale autorise pour " + platform_origin() + " (LNA).");
    return true;
}

bool step_register_service(InstallerSystem& sys, const InstallPlan&, const LogFn& log) {
    log("Enregistrement du service Windows...");
    const std::string name = quoted(SERVICE_NAME);
    if (!sys.exists(SERVICE_EXE)) {
        log(std::string("Erreur : Vellora.exe introuvable dans ") + INSTALL_DIR);
        return false;
    }
    const std::string exe_short = _get_short_path(sys, SERVICE_EXE);
    log("Binaire : " + exe_short);
    // Without a short form the path keeps its blank: quote the image path
    // itself, or the service manager could start C:\Program.exe.
    const std::string bin_path =
        exe_short.find(' ') == std::string::npos ? exe_short : "\\\"" + exe_short + "\\\"";
    // An existing service is changed in place: deleting one that something
    // still holds open would leave none until the next restart.
    if (service_exists(query_service(sys))) {
        try {
            sys.reconfigure_service(SERVICE_NAME, exe_short.find(' ') == std::string::npos ? exe_short : quoted(exe_short),
                                    SERVICE_DISPLAY);
        } catch (const std::exception& e) {
            log(std::string("Erreur configuration service : ") + e.what());
            return false;
        }
    } else {
        const auto created = sys.run("sc create " + name + " binPath= " + quoted(bin_path) + " DisplayName= " +
                                         quoted(SERVICE_DISPLAY) + " start= auto obj= LocalSystem", 30);
        if (created.exit_code != 0) {
            log("Erreur creation service (code " + std::to_string(created.exit_code) + ") : " + message_of(created));
            return false;
        }
    }
    sys.run("sc description " + name + " " + quoted(SERVICE_DESC), 30);
    sys.run("sc failure " + name + " reset= 60 actions= restart/5000/restart/10000/restart/30000", 30);
    // Recovery also when the service stops itself with an error (port taken,
    // bad certificate), not only when its process crashes.
    sys.run("sc failureflag " + name + " 1", 30);
    log("Service enregistre.");
    return true;
}

bool step_start_service(InstallerSystem& sys, const InstallPlan&, const LogFn& log) {
    log("Demarrage du service...");
    const std::string name = quoted(SERVICE_NAME);
    // Not waited for: the service may take tens of seconds to run.
    sys.start_detached("sc start " + name);
    auto running = [&] { return contains(query_service(sys).output, "RUNNING"); };
    for (int wait = 1; wait <= 18; ++wait) {
        sys.sleep_seconds(5);
        if (running()) {
            log("Service demarre avec succes.");
            return true;
        }
        log("  Attente du service... " + std::to_string(5 * wait) + "s");
    }
    if (running()) {
        log("Service demarre.");
        return true;
    }
    log("Avertissement : le service est lent a demarrer.");
    log("Il demarrera automatiquement au prochain redemarrage Windows.");
    log(std::string("Logs disponibles dans : ") + INSTALL_DIR + "\\logs\\");
    return true;
}

bool step_create_shortcut(InstallerSystem& sys, const InstallPlan&, const LogFn& log) {
    log("Creation des raccourcis...");
    try {
        auto shell = sys.open_shell_links();
        const std::string start_menu = programdata_dir(sys) + "\\Microsoft\\Windows\\Start Menu\\Programs\\" + APP_DISPLAY;
        sys.create_directories(start_menu, true);
        const std::string icon = in_install_dir("icon.ico");
        const std::string link_name = std::string("Tavilo Orvanta v") + APP_VERSION + ".lnk";
        _make_shortcut(sys, *shell, CONFIG_EXE, start_menu + "\\" + link_name,
                       "Interface de configuration des imprimantes thermiques", icon);
        _make_shortcut(sys, *shell, SERVICE_EXE, start_menu + "\\Demarrer le service.lnk", SERVICE_DESC, icon);
        _make_shortcut(sys, *shell, CONFIG_EXE, shell->desktop_folder() + "\\" + link_name,
                       "Configurer les imprimantes thermiques", icon);
        log("Raccourcis crees (menu Demarrer + bureau).");
    } catch (const std::exception& e) {
        log(std::string("Raccourcis non crees (") + e.what() + ") \xE2\x80\x94 ignore.");
    }
    return true;
}

bool step_add_uninstaller(InstallerSystem& sys, const InstallPlan& plan, const LogFn& log) {
    log("Creation du desinstallateur...");
    const bool has_setup = !plan.setup_program.empty();
    if (has_setup && plan.setup_program != SETUP_EXE) sys.copy_file(plan.setup_program, SETUP_EXE);
    // The script stays the way in, as documented; the program does the work.
    if (has_setup) {
        sys.write_file(in_install_dir("uninstall.bat"),
                       batch_file({"@echo off", quoted(SETUP_EXE) + " /uninstall %*"}));
    } else {
        sys.write_file(in_install_dir("uninstall.bat"),
                       batch_file({"@echo off", "net stop " + quoted(SERVICE_NAME), "sc delete " + quoted(SERVICE_NAME),
                                   "timeout /t 2 /nobreak >nul", "rd /s /q " + quoted(INSTALL_DIR),
                                   "echo Desinstallation terminee.", "pause"}));
    }
    log("Desinstallateur cree.");
    if (!has_setup) return true;

    // The entry of Windows' installed programs.
    std::uint64_t bytes = 0;
    for (const char* name : PAYLOAD_FILES)
        if (sys.exists(in_install_dir(name))) bytes += sys.file_size(in_install_dir(name));
    bytes += sys.file_size(SETUP_EXE);
    sys.set_registry_strings(UNINSTALL_KEY, {{"DisplayName", APP_DISPLAY},
                                             {"DisplayVersion", APP_VERSION},
                                             {"Publisher", PUBLISHER},
                                             {"InstallLocation", INSTALL_DIR},
                                             {"DisplayIcon", SERVICE_EXE},
                                             {"UninstallString", quoted(SETUP_EXE) + " /uninstall"},
                                             {"QuietUninstallString", quoted(SETUP_EXE) + " /uninstall /S"}});
    sys.set_registry_dword(UNINSTALL_KEY, "EstimatedSize", static_cast<std::uint32_t>((bytes + 1023) / 1024));
    sys.set_registry_dword(UNINSTALL_KEY, "NoModify", 1);
    sys.set_registry_dword(UNINSTALL_KEY, "NoRepair", 1);
    log("Programme ajoute a la liste des programmes installes.");
    return true;
}

bool step_check_api(InstallerSystem& sys, const InstallPlan& plan, const LogFn& log) {
    InstallReport& report = *plan.report;
    log("Verification de l'API...");
    const auto settings = read_settings(sys);
    const auto port_value = settings.value("port", nlohmann::json());
    if (port_value.is_number_integer() && port_value.get<long long>() >= 1024 && port_value.get<long long>() <= 65535)
        report.port = port_value.get<int>();
    // The service serves HTTPS exactly when it finds both files of the pair.
    report.https = sys.exists(CERT_FILE) && sys.exists(KEY_FILE);
    const std::string url =
        std::string(report.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(report.port) + "/health";
    for (int attempt = 1; attempt <= 6; ++attempt) {
        if (sys.http_get_status(url, 5) == 200) {
            log("L'API repond sur " + url);
            return true;
        }
        if (attempt < 6) sys.sleep_seconds(5);
    }
    log("Erreur : l'API ne repond pas sur " + url);
    const std::string reason = last_service_error(sys);
    log(reason.empty() ? std::string("Aucune erreur dans ") + INSTALL_DIR + "\\logs\\service_error.log"
                       : "Raison : " + reason);
    return false;
}

}  // namespace vellora::installer
