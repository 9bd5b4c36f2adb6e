#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/build_options.h"
#include "platform/installer_system/processes.h"

namespace vellora::installer {

inline constexpr const char* APP_DISPLAY = "Vellora";
inline constexpr const char* PUBLISHER = "Orvanta";
inline constexpr const char* SERVICE_NAME = "Vellora";
inline constexpr const char* SERVICE_DISPLAY = "Vellora - Orvanta";
inline constexpr const char* SERVICE_DESC =
    "API d'impression thermique POS. Demarre automatiquement au demarrage de Windows.";
// Fixed on purpose: the service and the dashboard look for the certificate here.
inline constexpr const char* INSTALL_DIR = "C:\\Program Files\\Vellora";
inline constexpr const char* SERVICE_EXE = "C:\\Program Files\\Vellora\\Vellora.exe";
inline constexpr const char* CONFIG_EXE = "C:\\Program Files\\Vellora\\Vellora_Config.exe";
inline constexpr const char* SETUP_EXE = "C:\\Program Files\\Vellora\\Vellora_Setup.exe";
inline constexpr const char* CERT_FILE = "C:\\Program Files\\Vellora\\cert.pem";
inline constexpr const char* KEY_FILE = "C:\\Program Files\\Vellora\\key.pem";
inline constexpr const char* MKCERT_EXE = "C:\\Program Files\\Vellora\\mkcert.exe";
// mkcert's local authority (CAROOT): its key readable by Administrators only.
inline constexpr const char* CA_DIR = "C:\\Program Files\\Vellora\\ca";
// What the installer added to machine-wide lists (browser policies, trusted
// roots), so that uninstalling removes exactly that.
inline constexpr const char* ADDED_FILE = "C:\\Program Files\\Vellora\\elements_ajoutes.txt";
inline constexpr const char* UNINSTALL_KEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vellora";
inline constexpr int DEFAULT_PORT = 5789;
// The payload files that step 1 installs, in this order (mkcert.exe goes with step 2).
inline constexpr std::array<const char*, 5> PAYLOAD_FILES{"Vellora.exe", "Vellora_Config.exe", "logo.png", "icon.ico",
                                                          "README.md"};

// Well-known SIDs, so that the grants work whatever the language of Windows.
inline constexpr const char* SID_USERS = "*S-1-5-32-545";
inline constexpr const char* SID_ADMINISTRATORS = "*S-1-5-32-544";
inline constexpr const char* SID_SYSTEM = "*S-1-5-18";

// The API's HTTPS address on a port.
std::string https_address(int port = DEFAULT_PORT);
// The exact origin the platform's pages are served from (https://domain):
// the only one the browser policies let reach this computer.
std::string platform_origin();
// The Chrome and Edge lists that name it: the loopback-only list of current
// versions, and the local-network list for versions that gate loopback
// requests but do not know the first one yet.
inline constexpr std::array<const char*, 2> POLICY_LISTS{"LoopbackNetworkAllowedForUrls",
                                                         "LocalNetworkAccessAllowedForUrls"};
// Firefox: the domains whose pages skip its local network prompt, and its
// trust in the machine's roots (it keeps a certificate store of its own).
inline constexpr const char* FIREFOX_SKIP_DOMAINS =
    "SOFTWARE\\Policies\\Mozilla\\Firefox\\LocalNetworkAccess\\SkipDomains";
inline constexpr const char* FIREFOX_CERTIFICATES = "SOFTWARE\\Policies\\Mozilla\\Firefox\\Certificates";

// %PROGRAMDATA%, or C:\ProgramData when it is unset.
std::string programdata_dir(platform::Processes& processes);
// %PROGRAMDATA%\Vellora.
std::string data_dir(platform::Processes& processes);
// The Start menu folder of every user that holds the shortcuts.
std::string start_menu_dir(platform::Processes& processes);
// The dashboard's shortcut, on the desktop and in the Start menu.
std::string dashboard_link_name();

using LogFn = std::function<void(const std::string&)>;

// What the steps found out, for the summary.
struct InstallReport {
    bool https = false;
    int port = DEFAULT_PORT;
    std::vector<std::string> warnings;  // failures that leave the API working
};

// What differs between one installation and another.
struct InstallPlan {
    std::string source_dir;  // the unpacked payload
    std::string mkcert_url = MKCERT_URL;
    std::string mkcert_sha256 = MKCERT_SHA256;
    std::string setup_program;  // this installer, copied as the uninstaller; empty: none
    std::shared_ptr<InstallReport> report = std::make_shared<InstallReport>();
};

}  // namespace vellora::installer
