// The service program Vellora: the print API as a Windows service, in a
// console, or in the foreground on other systems.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/environment.h"
#include "platform/service_host.h"
#include "service/service_runner.h"
#include "utils/paths.h"

int main() {
    namespace fs = std::filesystem;
    const fs::path service_dir = vellora::path_from_utf8(vellora::platform::executable_directory());
    const fs::path log_dir = service_dir / "logs";
    // A user without write access to the program folder can still start it:
    // the error log and the home page then fail on their own terms.
    std::error_code ignored;
    fs::create_directories(log_dir, ignored);
    fs::create_directories(service_dir / "static", ignored);

    const vellora::platform::ServiceHostCallbacks callbacks{
        [&](const std::function<void()>& listening) { return vellora::_run_server(service_dir, listening); },
        [&](const std::string& message) { vellora::_log_error(log_dir, message); },
    };
    return vellora::platform::run_service_host(std::string(vellora::SERVICE_NAME), service_dir, callbacks);
}
