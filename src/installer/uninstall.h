#pragma once

#include "installer/installation.h"
#include "platform/installer_system.h"

namespace vellora::installer {

// Removes the installation: the service stopped and deleted, the policy values
// and trusted root it added, the shortcuts, the installed-programs entry and
// the program folder; the data folder too with purge. True when all went.
bool run_uninstall(platform::InstallerSystem sys, bool purge, const LogFn& log);

}  // namespace vellora::installer
