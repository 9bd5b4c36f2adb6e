#include "installer/installation.h"

namespace vellora::installer {

std::string https_address(int port) {
    return std::string("https://printer.") + LOOPBACK_HOST_NAME + ":" + std::to_string(port);
}

std::string platform_origin() { return std::string("https://") + PLATFORM_WEB_DOMAIN; }

std::string programdata_dir(platform::Processes& processes) {
    auto value = processes.environment("PROGRAMDATA");
    return value && !value->empty() ? *value : std::string("C:\\ProgramData");
}

std::string data_dir(platform::Processes& processes) { return programdata_dir(processes) + "\\Vellora"; }

std::string start_menu_dir(platform::Processes& processes) {
    return programdata_dir(processes) + "\\Microsoft\\Windows\\Start Menu\\Programs\\" + APP_DISPLAY;
}

std::string dashboard_link_name() { return std::string("Tavilo Orvanta v") + APP_VERSION + ".lnk"; }

}  // namespace vellora::installer
