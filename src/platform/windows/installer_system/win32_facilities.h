#pragma once

#include <memory>

#include "platform/installer_system.h"

namespace vellora::platform::installer_win32 {

// One per facility file; make_system_installer_system() gathers them.
std::unique_ptr<Processes> make_processes();
std::unique_ptr<Files> make_files();
std::unique_ptr<Registry> make_registry();
std::unique_ptr<Services> make_services();
std::unique_ptr<Certificates> make_certificates();
std::unique_ptr<Shell> make_shell();
std::unique_ptr<Web> make_web();

}  // namespace vellora::platform::installer_win32
