#include "installer/install_run.h"

#include <exception>

namespace vellora::installer {

std::vector<InstallStep> installation_steps(platform::InstallerSystem sys, const InstallPlan& plan) {
    // Each step is handed the facilities it uses.
    return {
        {12, "Copie des fichiers",
         [sys, plan](const LogFn& log) { return step_copy_files(sys.processes, sys.files, plan, log); }},
        {35, "Certificat HTTPS",
         [sys, plan](const LogFn& log) {
             return step_setup_https(sys.processes, sys.files, sys.web, sys.certificates, plan, log);
         }},
        {50, "Politique navigateur (LNA)",
         [sys](const LogFn& log) { return step_setup_chrome_policy(sys.registry, sys.files, log); }},
        {65, "Enregistrement du service",
         [sys](const LogFn& log) { return step_register_service(sys.processes, sys.files, sys.services, log); }},
        {82, "Demarrage du service", [sys](const LogFn& log) { return step_start_service(sys.processes, log); }},
        {93, "Raccourci menu Demarrer",
         [sys](const LogFn& log) { return step_create_shortcut(sys.processes, sys.files, sys.shell, log); }},
        {98, "Creation desinstallateur",
         [sys, plan](const LogFn& log) { return step_add_uninstaller(sys.files, sys.registry, plan, log); }},
        {99, "Verification de l'API",
         [sys, plan](const LogFn& log) { return step_check_api(sys.processes, sys.files, sys.web, plan, log); }},
    };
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
        summary.dialog_text =
            "Vellora est installe et demarre automatiquement avec Windows.\n\nAPI accessible sur :\n" + address + "\n" +
            https_line;
        for (const auto& w : warnings) summary.dialog_text += "\n" + w;
        summary.dialog_text += "\n\nCliquez sur 'Configurer les imprimantes' pour choisir votre imprimante par defaut.";
    } else {
        summary.lines = {"", "Installation avec avertissements.", "Consultez les logs si l'API ne repond pas."};
        summary.lines.insert(summary.lines.end(), warnings.begin(), warnings.end());
        summary.main_button = "  Fermer  ";
    }
    return summary;
}

LogFn logging_to_file(platform::Files& files, std::string path, LogFn log) {
    return [&files, path = std::move(path), log = std::move(log)](const std::string& line) {
        try {
            files.append_file(path, line + "\r\n");
        } catch (const std::exception&) {
        }
        log(line);
    };
}

std::string install_log_path(platform::Processes& processes, platform::Files& files, const std::string& date_yyyymmdd) {
    const std::string folder = data_dir(processes) + "\\logs";
    try {
        files.create_directories(folder, true);
    } catch (const std::exception&) {
    }
    return folder + "\\install_" + date_yyyymmdd + ".log";
}

}  // namespace vellora::installer
