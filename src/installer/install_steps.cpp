#include "installer/install_steps.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>

namespace vellora::installer {

using platform::InstallerSystem;

namespace {

const std::string HTTPS_OFF = "HTTPS desactive \xE2\x80\x94 l'API tournera en HTTP.";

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

void _make_shortcut(InstallerSystem& sys, platform::ShellLinks& shell, const std::string& target,
                    const std::string& link_path, const std::string& description, const std::string& icon) {
    platform::ShortcutSpec link{link_path, target, INSTALL_DIR, description, {}};
    if (!icon.empty() && sys.exists(icon)) link.icon = icon;
    shell.save(link);
}

}  // namespace

std::string https_address() { return std::string("https://printer.") + LOOPBACK_HOST_NAME + ":5789"; }

std::string allowed_url(int index) {
    return index == 0 ? std::string("https://[*.]") + PLATFORM_WEB_DOMAIN : std::string("https://") + PLATFORM_WEB_DOMAIN;
}

std::string programdata_dir(InstallerSystem& sys) {
    auto value = sys.environment("PROGRAMDATA");
    return value && !value->empty() ? *value : std::string("C:\\ProgramData");
}

std::string _get_short_path(InstallerSystem& sys, const std::string& path) {
    std::string short_path = sys.short_path_name(path);
    return short_path.empty() ? path : short_path;
}

bool step_copy_files(InstallerSystem& sys, const InstallPlan& plan, const LogFn& log) {
    log("Copie des fichiers...");
    const std::string settings = in_install_dir("printer_config.json");
    if (sys.exists(INSTALL_DIR)) {
        std::string kept;
        if (sys.exists(settings)) kept = sys.read_file(settings);
        try {
            sys.remove_tree(INSTALL_DIR);
        } catch (const std::exception& e) {
            log(std::string("Avertissement nettoyage : ") + e.what());
        }
        // The folder may still stand when a locked file stayed in it: the
        // settings go back in all the same, or they would be lost.
        if (!kept.empty()) {
            sys.create_directories(INSTALL_DIR, true);
            sys.write_file(settings, kept);
        }
    }
    sys.create_directories(INSTALL_DIR, true);
    for (const char* name : {"Vellora.exe", "Vellora_Config.exe", "logo.png", "icon.ico", "README.md"}) {
        const std::string source = plan.source_dir + "\\" + name;
        if (sys.exists(source)) sys.copy_file(source, in_install_dir(name));
    }
    sys.create_directories(in_install_dir("static"), true);
    const std::string data_dir = programdata_dir(sys) + "\\Vellora";
    sys.create_directories(data_dir + "\\logs", true);
    sys.run("icacls " + quoted(data_dir) + " /grant \"Users:(OI)(CI)F\" /T /Q", 15);
    sys.write_file(in_install_dir("start.bat"),
                   batch_file({"@echo off", "echo Demarrage de Vellora...", quoted(SERVICE_EXE)}));
    log("Fichiers copies.");
    return true;
}

bool step_setup_https(InstallerSystem& sys, const InstallPlan& plan, const LogFn& log) {
    log("Configuration HTTPS (certificat local)...");
    const std::string bundled = plan.source_dir + "\\mkcert.exe";
    if (sys.exists(bundled)) {
        sys.copy_file(bundled, MKCERT_EXE);
        log("mkcert embarque copie.");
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
            return true;
        }
        log("mkcert telecharge.");
    }

    log("Installation du certificat de confiance (CA)...");
    const auto ca = sys.run(quoted(MKCERT_EXE) + " -install", 30);
    if (ca.exit_code != 0) log("Avertissement CA : " + message_of(ca));

    log("Generation du certificat SSL...");
    sys.set_working_directory(INSTALL_DIR);
    const auto cert = sys.run(quoted(MKCERT_EXE) + " -cert-file cert.pem -key-file key.pem printer." +
                                  LOOPBACK_HOST_NAME, 30);
    if (cert.exit_code != 0 || !sys.exists(CERT_FILE)) {
        log("Avertissement cert : " + message_of(cert));
        log(HTTPS_OFF);
        return true;
    }
    log("Certificat SSL genere : cert.pem / key.pem");
    log("HTTPS actif : " + https_address());
    return true;
}

bool step_setup_chrome_policy(InstallerSystem& sys, const InstallPlan&, const LogFn& log) {
    static const std::array<std::pair<const char*, const char*>, 4> roots{{
        {"SOFTWARE\\Policies\\Google\\Chrome", "Chrome"},
        {"SOFTWARE\\Policies\\Google\\Chrome\\Beta", "Chrome Beta"},
        {"SOFTWARE\\Policies\\Microsoft\\Edge", "Edge"},
        {"SOFTWARE\\Policies\\Microsoft\\Edge\\Beta", "Edge Beta"},
    }};
    const std::vector<std::pair<std::string, std::string>> values{{"1", allowed_url(0)}, {"2", allowed_url(1)}};
    for (const auto& [root, browser] : roots) {
        try {
            for (const char* list : {"InsecurePrivateNetworkRequestsAllowedForUrls", "LocalNetworkAccessAllowedForUrls"})
                sys.set_registry_strings(std::string(root) + "\\" + list, values);
            log(std::string("Politique ") + browser + " configuree (PNA + LNA).");
        } catch (const std::exception& e) {
            log(std::string("Politique ") + browser + " ignoree (" + e.what() + ").");
        }
    }
    log(std::string("Acces reseau local autorise pour ") + PLATFORM_WEB_DOMAIN + " (PNA + LNA).");
    return true;
}

bool step_register_service(InstallerSystem& sys, const InstallPlan&, const LogFn& log) {
    log("Enregistrement du service Windows...");
    const std::string name = quoted(SERVICE_NAME);
    sys.run("net stop " + name, 15);
    sys.sleep_seconds(1);
    sys.run("sc delete " + name, 10);
    sys.sleep_seconds(2);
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
    const auto created = sys.run("sc create " + name + " binPath= " + quoted(bin_path) + " DisplayName= " +
                                     quoted(SERVICE_DISPLAY) + " start= auto obj= LocalSystem", 30);
    if (created.exit_code != 0) {
        log("Erreur creation service (code " + std::to_string(created.exit_code) + ") : " + message_of(created));
        return false;
    }
    sys.run("sc description " + name + " " + quoted(SERVICE_DESC), 30);
    sys.run("sc failure " + name + " reset= 60 actions= restart/5000/restart/10000/restart/30000", 30);
    log("Service enregistre.");
    return true;
}

bool step_start_service(InstallerSystem& sys, const InstallPlan&, const LogFn& log) {
    log("Demarrage du service...");
    const std::string name = quoted(SERVICE_NAME);
    // Not waited for: the service may take tens of seconds to run.
    sys.start_detached("sc start " + name);
    auto running = [&] { return sys.run("sc query " + name, 10).output.find("RUNNING") != std::string::npos; };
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

bool step_add_uninstaller(InstallerSystem& sys, const InstallPlan&, const LogFn& log) {
    log("Creation du desinstallateur...");
    sys.write_file(in_install_dir("uninstall.bat"),
                   batch_file({"@echo off", "net stop " + quoted(SERVICE_NAME), "sc delete " + quoted(SERVICE_NAME),
                               "timeout /t 2 /nobreak >nul", "rd /s /q " + quoted(INSTALL_DIR),
                               "echo Desinstallation terminee.", "pause"}));
    log("Desinstallateur cree.");
    return true;
}

}  // namespace vellora::installer
