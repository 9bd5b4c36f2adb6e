// Step 7: the uninstaller beside the programs, and the entry of Windows'
// installed programs that runs it.
#include "installer/install_steps.h"
#include "installer/step_support.h"

namespace vellora::installer {

bool step_add_uninstaller(platform::Files& files, platform::Registry& registry, const InstallPlan& plan,
                          const LogFn& log) {
    log("Creation du desinstallateur...");
    const bool has_setup = !plan.setup_program.empty();
    if (has_setup && plan.setup_program != SETUP_EXE) files.copy_file(plan.setup_program, SETUP_EXE);
    // The script stays the way in, as documented; the program does the work.
    if (has_setup) {
        files.write_file(in_install_dir("uninstall.bat"),
                         batch_file({"@echo off", quoted(SETUP_EXE) + " /uninstall %*"}));
    } else {
        files.write_file(in_install_dir("uninstall.bat"),
                         batch_file({"@echo off", "net stop " + quoted(SERVICE_NAME),
                                     "sc delete " + quoted(SERVICE_NAME), "timeout /t 2 /nobreak >nul",
                                     "rd /s /q " + quoted(INSTALL_DIR), "echo Desinstallation terminee.", "pause"}));
    }
    log("Desinstallateur cree.");
    if (!has_setup) return true;

    // The entry of Windows' installed programs.
    std::uint64_t bytes = 0;
    for (const char* name : PAYLOAD_FILES)
        if (files.exists(in_install_dir(name))) bytes += files.file_size(in_install_dir(name));
    bytes += files.file_size(SETUP_EXE);
    registry.set_strings(UNINSTALL_KEY, {{"DisplayName", APP_DISPLAY},
                                         {"DisplayVersion", APP_VERSION},
                                         {"Publisher", PUBLISHER},
                                         {"InstallLocation", INSTALL_DIR},
                                         {"DisplayIcon", SERVICE_EXE},
                                         {"UninstallString", quoted(SETUP_EXE) + " /uninstall"},
                                         {"QuietUninstallString", quoted(SETUP_EXE) + " /uninstall /S"}});
    registry.set_dword(UNINSTALL_KEY, "EstimatedSize", static_cast<std::uint32_t>((bytes + 1023) / 1024));
    registry.set_dword(UNINSTALL_KEY, "NoModify", 1);
    registry.set_dword(UNINSTALL_KEY, "NoRepair", 1);
    log("Programme ajoute a la liste des programmes installes.");
    return true;
}

}  // namespace vellora::installer
