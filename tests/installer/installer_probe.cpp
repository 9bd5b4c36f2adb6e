// Drives the installer under Wine for tools/installer_wine_test.sh.
//
//   installer_probe steps PAYLOAD_DIR   the seven steps on this machine, with
//                                        the real system; prints "LOG <line>",
//                                        "PROGRESS <n>" and "RESULT <0|1>"
//   installer_probe window STATE LOGO   the window in one state (ready,
//                                        installing, done, warnings), its steps
//                                        run against the recording machine
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "installer/install_run.h"
#include "installer/installer_gui.h"
#include "platform/fake/installer_system_fake.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

namespace {

using namespace vellora::installer;
using vellora::platform::CommandResult;
using vellora::platform::FakeInstallerSystem;

InstallPlan plan_for(const std::string& payload) {
    InstallPlan plan;
    plan.source_dir = payload;
    return plan;
}

int run_steps(const std::string& payload) {
    const auto machine = vellora::platform::make_system_installer_system();
    auto print = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    const bool ok = run_installation(
        installation_steps(machine.system(), plan_for(payload)), [&](const std::string& line) { print("LOG " + line); },
        [&](int value) { print("PROGRESS " + std::to_string(value)); });
    print(std::string("RESULT ") + (ok ? "1" : "0"));
    return 0;
}

// The recording machine as a first installation finds it; "warnings" leaves
// the service program out of the payload, so registering it fails.
void stage(FakeInstallerSystem& sys, bool with_service) {
    const std::string payload = "C:\\payload";
    if (with_service) sys.files.put_file(payload + "\\Vellora.exe", "MZ");
    sys.files.put_file(payload + "\\Vellora_Config.exe", "MZ");
    sys.files.put_file(payload + "\\icon.ico", "ICO");
    sys.files.put_file(payload + "\\mkcert.exe", "MZ");
    sys.files.set_short_path("C:\\Program Files\\Vellora\\Vellora.exe", "C:\\PROGRA~1\\Vellora\\Vellora.exe");
    sys.processes.on_command("set \"CAROOT=", [&sys](const std::string&) {
        sys.files.write_file("C:\\Program Files\\Vellora\\cert.pem", "CERT");
        sys.files.write_file("C:\\Program Files\\Vellora\\key.pem", "KEY");
        sys.files.write_file("C:\\Program Files\\Vellora\\ca\\rootCA.pem", "ROOT");
        return CommandResult{0, "", ""};
    });
    // "warnings": no service program, so nothing answers on /health either.
    if (with_service) sys.web.on_http("https://127.0.0.1:5789/health", [] { return 200; });
    sys.processes.on_command("sc query", [n = 0](const std::string&) mutable {
        return CommandResult{0, ++n < 3 ? "STATE : 2  START_PENDING" : "STATE : 4  RUNNING", ""};
    });
}

int show_window(const std::string& state, const std::string& logo) {
    FakeInstallerSystem sys;
    stage(sys, state != "warnings");
    auto steps = installation_steps(sys.system(), plan_for("C:\\payload"));
    if (state == "installing") {
        // Holds the worker inside step 4 for as long as the window lives.
        steps[3].run = [](const LogFn& log) {
            log("Enregistrement du service Windows...");
            Sleep(INFINITE);
            return true;
        };
    }
    InstallerGUI gui(std::move(steps), logo);
    if (state != "ready") gui.start_install();
    gui.run();
    ExitProcess(0);
}

}  // namespace

int main() {
    int argc = 0;
    const vellora::platform::OwnedHandle<wchar_t**, &LocalFree> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(vellora::platform::narrow(argv.get()[i]));
    if (args.size() == 3 && args[1] == "steps") return run_steps(args[2]);
    if (args.size() == 4 && args[1] == "window") return show_window(args[2], args[3]);
    std::fputs("usage: installer_probe steps PAYLOAD_DIR | window STATE LOGO\n", stderr);
    return 2;
}
