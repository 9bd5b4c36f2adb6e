// The installer's machine on Windows: one Win32 implementation per facility.
#include "platform/windows/installer_system/win32_facilities.h"

namespace vellora::platform {

OwnedInstallerSystem make_system_installer_system() {
    using namespace installer_win32;
    return {make_processes(),    make_files(), make_registry(), make_services(),
            make_certificates(), make_shell(), make_web()};
}

}  // namespace vellora::platform
