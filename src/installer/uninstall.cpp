// The uninstaller's work: everything the installation added, taken away.
#include "installer/uninstall.h"

#include <exception>

#include "installer/added_entries.h"
#include "installer/install_steps.h"

namespace vellora::installer {

bool run_uninstall(platform::InstallerSystem sys, bool purge, const LogFn& log) {
    bool ok = true;
    auto attempt = [&](const std::string& what, const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& e) {
            log("Erreur : " + what + " (" + e.what() + ")");
            ok = false;
        }
    };
    log("Desinstallation de Vellora...");
    if (!stop_running_programs(sys.processes, log)) ok = false;
    const auto deleted = sys.processes.run("sc delete \"" + std::string(SERVICE_NAME) + "\"", 30);
    if (deleted.exit_code == 0) log("Service supprime.");

    for (const auto& entry : read_added(sys.files)) {
        if (entry.kind == AddedKind::policy_value) {
            attempt("politique " + entry.key, [&] {
                // Only while it still holds what was written: IT may have reused the index.
                const auto values = sys.registry.strings(entry.key);
                auto it = values.find(entry.name);
                if (it != values.end() && it->second == entry.value) sys.registry.delete_value(entry.key, entry.name);
            });
        } else if (entry.kind == AddedKind::policy_dword) {
            attempt("politique " + entry.key, [&] {
                if (sys.registry.dword(entry.key, entry.name) == std::stoul(entry.value))
                    sys.registry.delete_value(entry.key, entry.name);
            });
        } else {
            attempt("autorite locale", [&] { sys.certificates.remove_machine_root(entry.key); });
        }
    }
    log("Politiques navigateur et autorite locale retirees.");

    attempt("raccourcis", [&] {
        const std::string menu = start_menu_dir(sys.processes);
        if (sys.files.exists(menu)) sys.files.remove_tree(menu);
        const std::string desktop = sys.shell.open_links()->desktop_folder() + "\\" + dashboard_link_name();
        if (sys.files.exists(desktop)) sys.files.remove_file(desktop);
    });
    attempt("liste des programmes installes", [&] { sys.registry.delete_tree(UNINSTALL_KEY); });
    attempt("dossier " + std::string(INSTALL_DIR), [&] {
        // The stopped service's process may hold its folder a moment longer.
        for (int tries = 1; sys.files.exists(INSTALL_DIR); ++tries) {
            try {
                sys.files.remove_tree(INSTALL_DIR);
            } catch (const std::exception&) {
                if (tries == 5) throw;
                sys.processes.sleep_seconds(2);
            }
        }
    });
    if (purge) {
        attempt("dossier de donnees", [&] {
            const std::string data = data_dir(sys.processes);
            if (sys.files.exists(data)) sys.files.remove_tree(data);
        });
    }
    log(ok ? "Desinstallation terminee." : "Desinstallation incomplete.");
    return ok;
}

}  // namespace vellora::installer
