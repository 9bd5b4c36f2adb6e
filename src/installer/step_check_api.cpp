// Step 8: whether the API answers where the settings say, and if not, why.
#include <exception>

#include <nlohmann/json.hpp>

#include "installer/install_steps.h"
#include "installer/step_support.h"

namespace vellora::installer {

namespace {

// The settings the service reads (port, host), as far as the file says.
nlohmann::json read_settings(platform::Processes& processes, platform::Files& files) {
    const std::string file = data_dir(processes) + "\\printer_config.json";
    try {
        if (files.exists(file)) {
            auto settings = nlohmann::json::parse(files.read_file(file));
            if (settings.is_object()) return settings;
        }
    } catch (const std::exception&) {
    }
    return nlohmann::json::object();
}

// The last entry of the service's error log, on one line; empty when none.
std::string last_service_error(platform::Files& files) {
    const std::string file = in_install_dir("logs\\service_error.log");
    std::string text;
    try {
        if (!files.exists(file)) return {};
        text = files.read_file(file);
    } catch (const std::exception&) {
        return {};
    }
    // Entries start with a line feed and "[date] ".
    const auto start = text.rfind("\n[");
    std::string entry = text.substr(start == std::string::npos ? 0 : start + 1);
    const auto end = entry.find('\n');
    entry = entry.substr(0, end);
    while (!entry.empty() && (entry.back() == '\r' || entry.back() == ' ')) entry.pop_back();
    return first_characters(entry, 300);
}

}  // namespace

bool step_check_api(platform::Processes& processes, platform::Files& files, platform::Web& web, const InstallPlan& plan,
                    const LogFn& log) {
    InstallReport& report = *plan.report;
    log("Verification de l'API...");
    const auto settings = read_settings(processes, files);
    const auto port_value = settings.value("port", nlohmann::json());
    if (port_value.is_number_integer() && port_value.get<long long>() >= 1024 && port_value.get<long long>() <= 65535)
        report.port = port_value.get<int>();
    // The service serves HTTPS exactly when it finds both files of the pair.
    report.https = files.exists(CERT_FILE) && files.exists(KEY_FILE);
    const std::string url =
        std::string(report.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(report.port) + "/health";
    for (int attempt = 1; attempt <= 6; ++attempt) {
        if (web.get_status(url, 5) == 200) {
            log("L'API repond sur " + url);
            return true;
        }
        if (attempt < 6) processes.sleep_seconds(5);
    }
    log("Erreur : l'API ne repond pas sur " + url);
    const std::string reason = last_service_error(files);
    log(reason.empty() ? std::string("Aucune erreur dans ") + INSTALL_DIR + "\\logs\\service_error.log"
                       : "Raison : " + reason);
    return false;
}

}  // namespace vellora::installer
