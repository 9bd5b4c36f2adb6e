#include "installer/install_run.h"

#include <exception>

namespace vellora::installer {

std::vector<InstallStep> installation_steps(platform::InstallerSystem& sys, const InstallPlan& plan) {
    using Step = bool (*)(platform::InstallerSystem&, const InstallPlan&, const LogFn&);
    const std::vector<std::tuple<int, const char*, Step>> table{
        {12, "Copie des fichiers", step_copy_files},
        {35, "Certificat HTTPS", step_setup_https},
        {50, "Politique navigateur (PNA)", step_setup_chrome_policy},
        {65, "Enregistrement du service", step_register_service},
        {82, "Demarrage du service", step_start_service},
        {93, "Raccourci menu Demarrer", step_create_shortcut},
        {98, "Creation desinstallateur", step_add_uninstaller},
    };
    std::vector<InstallStep> steps;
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
        set_progress(step.progress);
    }
    set_progress(100);
    return success;
}

InstallSummary install_summary(bool success) {
    InstallSummary summary;
    if (success) {
        summary.lines = {"", "Installation terminee !", "API disponible sur " + https_address(),
                         "Raccourci cree sur le bureau."};
        summary.main_button = "  Configurer les imprimantes  ";
        summary.close_button = true;
        summary.dialog_title = "Installation reussie";
        summary.dialog_text = "Vellora est installe et demarre automatiquement avec Windows.\n\nAPI accessible sur :\n" +
                              https_address() +
                              "\n\nCliquez sur 'Configurer les imprimantes' pour choisir votre imprimante par defaut.";
    } else {
        summary.lines = {"", "Installation avec avertissements.", "Consultez les logs si l'API ne repond pas."};
        summary.main_button = "  Fermer  ";
    }
    return summary;
}

}  // namespace vellora::installer
