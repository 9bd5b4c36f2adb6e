#pragma once

#include <memory>

#include "platform/installer_system/certificates.h"
#include "platform/installer_system/error.h"
#include "platform/installer_system/files.h"
#include "platform/installer_system/processes.h"
#include "platform/installer_system/registry.h"
#include "platform/installer_system/services.h"
#include "platform/installer_system/shell.h"
#include "platform/installer_system/web.h"

namespace vellora::platform {

// Everything the installation asks of the machine, one facility each. The
// steps take the facilities they use from it; it owns none of them.
struct InstallerSystem {
    Processes& processes;
    Files& files;
    Registry& registry;
    Services& services;
    Certificates& certificates;
    Shell& shell;
    Web& web;
};

// One implementation of every facility, owned together.
struct OwnedInstallerSystem {
    std::unique_ptr<Processes> processes;
    std::unique_ptr<Files> files;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<Services> services;
    std::unique_ptr<Certificates> certificates;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Web> web;

    InstallerSystem system() const { return {*processes, *files, *registry, *services, *certificates, *shell, *web}; }
};

// The Win32 facilities (Windows builds only: the installer is a Windows
// program, and tests elsewhere use the recording doubles).
OwnedInstallerSystem make_system_installer_system();

}  // namespace vellora::platform
