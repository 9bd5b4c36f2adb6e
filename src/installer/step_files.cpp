// Step 1: the program files swapped in (or left alone), and the data folder.
#include <exception>

#include <nlohmann/json.hpp>

#include "installer/install_steps.h"
#include "installer/step_support.h"

namespace vellora::installer {

namespace {

// Beside the programs, so that moving them in and out never crosses volumes.
const std::string STAGING_DIR = std::string(INSTALL_DIR) + "\\_nouveau";
const std::string BACKUP_DIR = std::string(INSTALL_DIR) + "\\_ancien";

// Puts back what a failed swap had already moved: new files out, old ones in.
struct Swapped {
    std::string name;
    bool had_old = false;
    bool placed = false;
};

void roll_back(platform::Files& files, const std::vector<Swapped>& swapped) {
    for (auto it = swapped.rbegin(); it != swapped.rend(); ++it) {
        const std::string target = in_install_dir(it->name);
        try {
            if (it->placed) files.remove_file(target);
            if (it->had_old) files.move_file(BACKUP_DIR + "\\" + it->name, target);
        } catch (const std::exception&) {
            // The backup stays in _ancien: the next run or the support finds it there.
        }
    }
}

void remove_if_there(platform::Files& files, const std::string& folder) {
    try {
        if (files.exists(folder)) files.remove_tree(folder);
    } catch (const std::exception&) {
    }
}

}  // namespace

bool step_copy_files(platform::Processes& processes, platform::Files& files, const InstallPlan& plan,
                     const LogFn& log) {
    log("Copie des fichiers...");
    if (!stop_running_programs(processes, log)) return false;

    // Every new file is first copied beside the install folder's files, then
    // swapped in; settings, certificate and logs are never touched.
    files.create_directories(INSTALL_DIR, true);
    remove_if_there(files, STAGING_DIR);
    remove_if_there(files, BACKUP_DIR);
    files.create_directories(STAGING_DIR, true);
    files.create_directories(BACKUP_DIR, true);
    std::vector<std::string> names;
    try {
        for (const char* name : PAYLOAD_FILES) {
            const std::string source = plan.source_dir + "\\" + name;
            if (!files.exists(source)) continue;
            files.copy_file(source, STAGING_DIR + "\\" + name);
            names.push_back(name);
        }
        files.write_file(STAGING_DIR + "\\start.bat",
                         batch_file({"@echo off", "echo Demarrage de Vellora...", quoted(SERVICE_EXE)}));
        names.push_back("start.bat");
    } catch (const std::exception& e) {
        remove_if_there(files, STAGING_DIR);
        log(std::string("Erreur : copie impossible (") + e.what() + ") ; aucun fichier n'a ete remplace.");
        return false;
    }

    std::vector<Swapped> swapped;
    for (const auto& name : names) {
        const std::string target = in_install_dir(name);
        try {
            Swapped s{name, files.exists(target), false};
            if (s.had_old) files.move_file(target, BACKUP_DIR + "\\" + name);
            swapped.push_back(s);
            files.move_file(STAGING_DIR + "\\" + name, target);
            swapped.back().placed = true;
        } catch (const std::exception& e) {
            roll_back(files, swapped);
            remove_if_there(files, STAGING_DIR);
            log("Erreur : impossible de remplacer " + name + " (" + e.what() + ").");
            log("Les fichiers precedents ont ete remis en place.");
            return false;
        }
    }
    remove_if_there(files, STAGING_DIR);
    remove_if_there(files, BACKUP_DIR);
    files.create_directories(in_install_dir("static"), true);

    // The data folder: a fresh installation listens on this computer only.
    const std::string data = data_dir(processes);
    files.create_directories(data + "\\logs", true);
    const std::string settings = data + "\\printer_config.json";
    if (!files.exists(settings)) {
        files.write_file(settings, nlohmann::ordered_json{{"host", "127.0.0.1"}}.dump(4));
        log("Parametres crees : API accessible depuis cet ordinateur seulement (127.0.0.1).");
    }
    // Users may save the settings (the dashboard runs without rights); the
    // service's logs are written by SYSTEM and only administrators change them.
    bool ok = grant(processes, log, quoted(settings) + " /grant " + SID_USERS + ":M /Q");
    ok = grant(processes, log,
               quoted(data + "\\logs") + " /inheritance:r /grant:r " + SID_SYSTEM + ":(OI)(CI)F " + SID_ADMINISTRATORS +
                   ":(OI)(CI)F " + SID_USERS + ":(OI)(CI)RX /T /Q") &&
         ok;
    log("Fichiers copies.");
    return ok;
}

}  // namespace vellora::installer
