// Started by windows_service_host_test.cpp. Runs the service host with the
// program folder given as its only argument; its server prints the working
// directory it finds and reports that it could not start, so the host goes on
// sleeping until the test ends it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/service_host.h"
#include "utils/paths.h"

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) return 2;
    const std::filesystem::path program_dir = argv[1];
    LocalFree(argv);

    vellora::platform::ServiceHostCallbacks callbacks;
    callbacks.run_server = [](const std::function<void()>&) {
        const std::string line =
            "[Sonde] run_server dans " + vellora::path_to_utf8(std::filesystem::current_path()) + "\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        return false;
    };
    callbacks.log_error = [](const std::string& message) {
        std::fputs(("[Sonde] log_error: " + message + "\n").c_str(), stdout);
        std::fflush(stdout);
    };
    return vellora::platform::run_service_host("VelloraSonde", program_dir, callbacks);
}
