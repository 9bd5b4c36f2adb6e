// Step 6: the dashboard's and the service's shortcuts, in the Start menu and
// on every user's desktop.
#include <exception>

#include "installer/install_steps.h"
#include "installer/step_support.h"

namespace vellora::installer {

namespace {

void make_shortcut(platform::Files& files, platform::ShellLinks& links, const std::string& target,
                   const std::string& link_path, const std::string& description, const std::string& icon) {
    platform::ShortcutSpec link{link_path, target, INSTALL_DIR, description, {}};
    if (!icon.empty() && files.exists(icon)) link.icon = icon;
    links.save(link);
}

}  // namespace

bool step_create_shortcut(platform::Processes& processes, platform::Files& files, platform::Shell& shell,
                          const LogFn& log) {
    log("Creation des raccourcis...");
    try {
        auto links = shell.open_links();
        const std::string start_menu = start_menu_dir(processes);
        files.create_directories(start_menu, true);
        const std::string icon = in_install_dir("icon.ico");
        const std::string link_name = dashboard_link_name();
        make_shortcut(files, *links, CONFIG_EXE, start_menu + "\\" + link_name,
                      "Interface de configuration des imprimantes thermiques", icon);
        make_shortcut(files, *links, SERVICE_EXE, start_menu + "\\Demarrer le service.lnk", SERVICE_DESC, icon);
        make_shortcut(files, *links, CONFIG_EXE, links->desktop_folder() + "\\" + link_name,
                      "Configurer les imprimantes thermiques", icon);
        log("Raccourcis crees (menu Demarrer + bureau).");
    } catch (const std::exception& e) {
        log(std::string("Raccourcis non crees (") + e.what() + ") \xE2\x80\x94 ignore.");
    }
    return true;
}

}  // namespace vellora::installer
