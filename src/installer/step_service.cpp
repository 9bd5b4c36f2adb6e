// Steps 4 and 5: the Windows service registered (or changed in place) and
// started; and stopping it, before files are replaced or removed.
#include <exception>

#include "installer/install_steps.h"
#include "installer/step_support.h"

namespace vellora::installer {

namespace {

platform::CommandResult query_service(platform::Processes& processes) {
    return processes.run("sc query " + quoted(SERVICE_NAME), 10);
}

bool service_exists(const platform::CommandResult& query) {
    return query.exit_code == 0 && contains(query.output, "SERVICE_NAME");
}

// The 8.3 form of a path, or the path itself when the system gives none.
std::string short_path_or_itself(platform::Files& files, const std::string& path) {
    std::string short_path = files.short_path_name(path);
    return short_path.empty() ? path : short_path;
}

}  // namespace

bool stop_running_programs(platform::Processes& processes, const LogFn& log) {
    const auto query = query_service(processes);
    if (service_exists(query) && !contains(query.output, "STOPPED")) {
        log("Arret du service Vellora...");
        processes.run("sc stop " + quoted(SERVICE_NAME), 15);
        bool stopped = false;
        for (int second = 0; second < 30 && !stopped; ++second) {
            processes.sleep_seconds(1);
            stopped = contains(query_service(processes).output, "STOPPED");
        }
        if (!stopped) {
            log("Erreur : le service Vellora ne s'arrete pas ; aucun fichier n'a ete modifie.");
            return false;
        }
    }
    // A dashboard that is open holds its program file; it is started again from its shortcut.
    processes.run("taskkill /F /IM Vellora_Config.exe", 15);
    return true;
}

bool step_register_service(platform::Processes& processes, platform::Files& files, platform::Services& services,
                           const LogFn& log) {
    log("Enregistrement du service Windows...");
    const std::string name = quoted(SERVICE_NAME);
    if (!files.exists(SERVICE_EXE)) {
        log(std::string("Erreur : Vellora.exe introuvable dans ") + INSTALL_DIR);
        return false;
    }
    const std::string exe_short = short_path_or_itself(files, SERVICE_EXE);
    log("Binaire : " + exe_short);
    // Without a short form the path keeps its blank: quote the image path
    // itself, or the service manager could start C:\Program.exe.
    const std::string bin_path = exe_short.find(' ') == std::string::npos ? exe_short : "\\\"" + exe_short + "\\\"";
    // An existing service is changed in place: deleting one that something
    // still holds open would leave none until the next restart.
    if (service_exists(query_service(processes))) {
        try {
            services.reconfigure(SERVICE_NAME, exe_short.find(' ') == std::string::npos ? exe_short : quoted(exe_short),
                                 SERVICE_DISPLAY);
        } catch (const std::exception& e) {
            log(std::string("Erreur configuration service : ") + e.what());
            return false;
        }
    } else {
        const auto created = processes.run("sc create " + name + " binPath= " + quoted(bin_path) + " DisplayName= " +
                                               quoted(SERVICE_DISPLAY) + " start= auto obj= LocalSystem",
                                           30);
        if (created.exit_code != 0) {
            log("Erreur creation service (code " + std::to_string(created.exit_code) + ") : " + message_of(created));
            return false;
        }
    }
    processes.run("sc description " + name + " " + quoted(SERVICE_DESC), 30);
    processes.run("sc failure " + name + " reset= 60 actions= restart/5000/restart/10000/restart/30000", 30);
    // Recovery also when the service stops itself with an error (port taken,
    // bad certificate), not only when its process crashes.
    processes.run("sc failureflag " + name + " 1", 30);
    log("Service enregistre.");
    return true;
}

bool step_start_service(platform::Processes& processes, const LogFn& log) {
    log("Demarrage du service...");
    const std::string name = quoted(SERVICE_NAME);
    // Not waited for: the service may take tens of seconds to run.
    processes.start_detached("sc start " + name);
    auto running = [&] { return contains(query_service(processes).output, "RUNNING"); };
    for (int wait = 1; wait <= 18; ++wait) {
        processes.sleep_seconds(5);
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

}  // namespace vellora::installer
