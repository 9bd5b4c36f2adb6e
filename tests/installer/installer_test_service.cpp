// A stand-in service program for the Wine installation test while the real
// Vellora.exe is not part of the cross build: the same service host, with a
// server that only waits. The installer registers, starts and queries it, and
// uninstall.bat stops and deletes it.
#include <windows.h>

#include "platform/environment.h"
#include "platform/service_host.h"
#include "utils/paths.h"

int main() {
    vellora::platform::ServiceHostCallbacks callbacks;
    callbacks.run_server = [](const std::function<void()>& listening) {
        listening();
        Sleep(INFINITE);
        return true;
    };
    callbacks.log_error = [](const std::string&) {};
    return vellora::platform::run_service_host(
        "Vellora", vellora::path_from_utf8(vellora::platform::executable_directory()), callbacks);
}
