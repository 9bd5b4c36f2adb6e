#pragma once

#include <functional>
#include <string>

#include "installer/build_options.h"
#include "platform/installer_system.h"

namespace vellora::installer {

inline constexpr const char* APP_DISPLAY = "Vellora";
inline constexpr const char* SERVICE_NAME = "Vellora";
inline constexpr const char* SERVICE_DISPLAY = "Vellora - Orvanta";
inline constexpr const char* SERVICE_DESC =
    "API d'impression thermique POS. Demarre automatiquement au demarrage de Windows.";
// Fixed on purpose: the service and the dashboard look for the certificate here.
inline constexpr const char* INSTALL_DIR = "C:\\Program Files\\Vellora";
inline constexpr const char* SERVICE_EXE = "C:\\Program Files\\Vellora\\Vellora.exe";
inline constexpr const char* CONFIG_EXE = "C:\\Program Files\\Vellora\\Vellora_Config.exe";
inline constexpr const char* CERT_FILE = "C:\\Program Files\\Vellora\\cert.pem";
inline constexpr const char* KEY_FILE = "C:\\Program Files\\Vellora\\key.pem";
inline constexpr const char* MKCERT_EXE = "C:\\Program Files\\Vellora\\mkcert.exe";

// The API's HTTPS address as the installer shows it: always port 5789.
std::string https_address();
// https://[*.]domain, then https://domain.
std::string allowed_url(int index);

using LogFn = std::function<void(const std::string&)>;

// What differs between one installation and another.
struct InstallPlan {
    std::string source_dir;  // the unpacked payload
    std::string mkcert_url = MKCERT_URL;
    std::string mkcert_sha256 = MKCERT_SHA256;
};

// The seven steps. Each logs its progress through log and returns false only
// where it reports failure itself; other failures escape as exceptions.
bool step_copy_files(platform::InstallerSystem& sys, const InstallPlan& plan, const LogFn& log);
bool step_setup_https(platform::InstallerSystem& sys, const InstallPlan& plan, const LogFn& log);
bool step_setup_chrome_policy(platform::InstallerSystem& sys, const InstallPlan& plan, const LogFn& log);
bool step_register_service(platform::InstallerSystem& sys, const InstallPlan& plan, const LogFn& log);
bool step_start_service(platform::InstallerSystem& sys, const InstallPlan& plan, const LogFn& log);
bool step_create_shortcut(platform::InstallerSystem& sys, const InstallPlan& plan, const LogFn& log);
bool step_add_uninstaller(platform::InstallerSystem& sys, const InstallPlan& plan, const LogFn& log);

// The 8.3 form of a path, or the path itself when the system gives none.
std::string _get_short_path(platform::InstallerSystem& sys, const std::string& path);

// %PROGRAMDATA%, or C:\ProgramData when it is unset.
std::string programdata_dir(platform::InstallerSystem& sys);

}  // namespace vellora::installer
