#pragma once

#include "installer/installation.h"
#include "platform/installer_system.h"

namespace vellora::installer {

// The steps, in the order they run. Each takes the facilities of the machine
// it uses, logs its progress through log and returns false where it reports
// failure itself; other failures escape as exceptions.

// Files (step_files.cpp).
bool step_copy_files(platform::Processes& processes, platform::Files& files, const InstallPlan& plan, const LogFn& log);
// The local certificate (step_https.cpp).
bool step_setup_https(platform::Processes& processes, platform::Files& files, platform::Web& web,
                      platform::Certificates& certificates, const InstallPlan& plan, const LogFn& log);
// Browser policies (step_browser_policy.cpp).
bool step_setup_chrome_policy(platform::Registry& registry, platform::Files& files, const LogFn& log);
// The Windows service (step_service.cpp).
bool step_register_service(platform::Processes& processes, platform::Files& files, platform::Services& services,
                           const LogFn& log);
bool step_start_service(platform::Processes& processes, const LogFn& log);
// Shortcuts and the installed-programs entry (step_shortcuts.cpp, step_uninstaller.cpp).
bool step_create_shortcut(platform::Processes& processes, platform::Files& files, platform::Shell& shell,
                          const LogFn& log);
bool step_add_uninstaller(platform::Files& files, platform::Registry& registry, const InstallPlan& plan,
                          const LogFn& log);
// Success only when /health answers on the configured scheme and port (step_check_api.cpp).
bool step_check_api(platform::Processes& processes, platform::Files& files, platform::Web& web, const InstallPlan& plan,
                    const LogFn& log);

// Stops the service and waits until it is STOPPED, and ends a running
// dashboard, so that no program file is held open. False when the service
// would not stop.
bool stop_running_programs(platform::Processes& processes, const LogFn& log);

}  // namespace vellora::installer
