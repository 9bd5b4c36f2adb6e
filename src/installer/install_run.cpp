/*
 * Runs the installation and the uninstallation, and builds the texts and log callbacks around
 * them. installation_steps binds the step functions to one machine and plan, run_installation goes
 * through them in order, and install_summary turns the result and the report into what the window
 * shows. run_uninstall first stops the service, then takes away what the steps left, using
 * read_added to tell which registry values and root certificate to remove. An error thrown by a
 * step or a removal is logged and the remaining work goes on.
 */
#include "installer/install_run.h"

#include <exception>

#include "installer/added_entries.h"

namespace vellora::installer {

std::vector<InstallStep> installation_steps(platform::InstallerSystem& sys, const InstallPlan& plan) {
    using Step = bool (*)(platform::InstallerSystem&, const InstallPlan&, const LogFn&);
    // The order matters: step_register_service fails unless SERVICE_EXE is already in place, so
    // the copy comes first, and step_check_api needs a started service to get its answer.
    const std::vector<std::tuple<int, const char*, Step>> table{
        {12, "Copie des fichiers", step_copy_files},
        {35, "Certificat HTTPS", step_setup_https},
        {50, "Politique navigateur (LNA)", step_setup_chrome_policy},
        {65, "Enregistrement du service", step_register_service},
        {82, "Demarrage du service", step_start_service},
        {93, "Raccourci menu Demarrer", step_create_shortcut},
        {98, "Creation desinstallateur", step_add_uninstaller},
        {99, "Verification de l'API", step_check_api},
    };
    std::vector<InstallStep> steps;
    // The plan is copied into each step but sys is held by reference, so sys must outlive the
    // list. The copies still point to one report, through which the steps share the port, the
    // HTTPS state and the warnings.
    for (const auto& [progress, label, step] : table)
        steps.push_back({progress, label, [&sys, plan, step = step](const LogFn& log) { return step(sys, plan, log); }});
    return steps;
}

bool run_installation(const std::vector<InstallStep>& steps, const LogFn& log,
                      const std::function<void(int)>& set_progress) {
    bool success = true;
    for (const auto& step : steps) {
        log(">>> " + step.label + "...");
        try {
            if (!step.run(log)) success = false;
        } catch (const std::exception& e) {
            log(std::string("Erreur : ") + e.what());
            success = false;
        }
        // Outside the try, so the bar also moves on after a failed step: it reaches 12 whether the
        // copy worked or not.
        set_progress(step.progress);
    }
    set_progress(100);
    return success;
}

InstallSummary install_summary(bool success, const InstallReport& report) {
    InstallSummary summary;
    // The certificate is made for the printer host name that https_address builds, so the HTTPS
    // address has to use that name; localhost would not match it.
    const std::string address =
        report.https ? https_address(report.port) : "http://localhost:" + std::to_string(report.port);
    const std::string https_line = report.https ? "HTTPS actif." : "HTTPS desactive : l'API repond en HTTP.";
    std::vector<std::string> warnings;
    for (const auto& w : report.warnings) warnings.push_back("Avertissement : " + w);
    if (success) {
        summary.lines = {"", "Installation terminee !", "API disponible sur " + address, https_line};
        summary.lines.insert(summary.lines.end(), warnings.begin(), warnings.end());
        summary.lines.push_back("Raccourci cree sur le bureau.");
        summary.main_button = "  Configurer les imprimantes  ";
        summary.close_button = true;
        summary.dialog_title = "Installation reussie";
        summary.dialog_text = "Vellora est installe et demarre automatiquement avec Windows.\n\nAPI accessible sur :\n" +
                              address + "\n" + https_line;
        for (const auto& w : warnings) summary.dialog_text += "\n" + w;
        summary.dialog_text +=
            "\n\nCliquez sur 'Configurer les imprimantes' pour choisir votre imprimante par defaut.";
    } else {
        summary.lines = {"", "Installation avec avertissements.", "Consultez les logs si l'API ne repond pas."};
        summary.lines.insert(summary.lines.end(), warnings.begin(), warnings.end());
        summary.main_button = "  Fermer  ";
    }
    return summary;
}

LogFn logging_to_file(platform::InstallerSystem& sys, std::string path, LogFn log) {
    return [&sys, path = std::move(path), log = std::move(log)](const std::string& line) {
        // The file comes second to the run: an append that throws is dropped, and the line still
        // goes to the wrapped callback.
        try {
            sys.append_file(path, line + "\r\n");
        } catch (const std::exception&) {
        }
        log(line);
    };
}

std::string install_log_path(platform::InstallerSystem& sys, const std::string& date_yyyymmdd) {
    const std::string folder = data_dir(sys) + "\\logs";
    // A folder that cannot be made is no error here: the path is returned anyway, and
    // logging_to_file ignores the appends that then fail.
    try {
        sys.create_directories(folder, true);
    } catch (const std::exception&) {
    }
    return folder + "\\install_" + date_yyyymmdd + ".log";
}

bool run_uninstall(platform::InstallerSystem& sys, bool purge, const LogFn& log) {
    bool ok = true;
    // Isolates one removal from the next: an exception is logged under the name in what and turns
    // the final result false, but the caller carries on.
    auto attempt = [&](const std::string& what, const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& e) {
            log("Erreur : " + what + " (" + e.what() + ")");
            ok = false;
        }
    };
    log("Desinstallation de Vellora...");
    if (!stop_running_programs(sys, log)) ok = false;
    // A nonzero exit code, as when the service does not exist, only leaves out the log line; it
    // does not make the uninstallation incomplete.
    const auto deleted = sys.run("sc delete \"" + std::string(SERVICE_NAME) + "\"", 30);
    if (deleted.exit_code == 0) log("Service supprime.");

    for (const auto& entry : read_added(sys)) {
        if (entry.kind == AddedKind::policy_value) {
            attempt("politique " + entry.key, [&] {
                // Only while it still holds what was written: IT may have reused the index.
                const auto values = sys.registry_strings(entry.key);
                auto it = values.find(entry.name);
                if (it != values.end() && it->second == entry.value) sys.delete_registry_value(entry.key, entry.name);
            });
        } else if (entry.kind == AddedKind::policy_dword) {
            attempt("politique " + entry.key, [&] {
                // The record holds the dword as decimal text, so it is parsed before comparing: a
                // recorded "1" matches data 1, while data since changed to 0 stays. Text that is
                // no number makes stoul throw, which attempt reports.
                if (sys.registry_dword(entry.key, entry.name) == std::stoul(entry.value))
                    sys.delete_registry_value(entry.key, entry.name);
            });
        } else {
            attempt("autorite locale", [&] { sys.remove_machine_root_certificate(entry.key); });
        }
    }
    log("Politiques navigateur et autorite locale retirees.");

    attempt("raccourcis", [&] {
        const std::string menu = programdata_dir(sys) + "\\Microsoft\\Windows\\Start Menu\\Programs\\" + APP_DISPLAY;
        if (sys.exists(menu)) sys.remove_tree(menu);
        // Must be spelled exactly as step_create_shortcut builds the link name, or the desktop
        // shortcut is not found and stays behind.
        const std::string desktop = sys.open_shell_links()->desktop_folder() + "\\Tavilo Orvanta v" + APP_VERSION + ".lnk";
        if (sys.exists(desktop)) sys.remove_file(desktop);
    });
    attempt("liste des programmes installes", [&] { sys.delete_registry_tree(UNINSTALL_KEY); });
    attempt("dossier " + std::string(INSTALL_DIR), [&] {
        // The stopped service's process may hold its folder a moment longer.
        for (int tries = 1; sys.exists(INSTALL_DIR); ++tries) {
            try {
                sys.remove_tree(INSTALL_DIR);
            } catch (const std::exception&) {
                if (tries == 5) throw;
                sys.sleep_seconds(2);
            }
        }
    });
    if (purge) {
        attempt("dossier de donnees", [&] {
            const std::string data = data_dir(sys);
            if (sys.exists(data)) sys.remove_tree(data);
        });
    }
    log(ok ? "Desinstallation terminee." : "Desinstallation incomplete.");
    return ok;
}

}  // namespace vellora::installer
