// Vellora_Setup: asks for administrator rights when it has none, checks and
// unpacks its payload into a private temporary folder, and runs the installer
// window, or the steps without a window (/S, /quiet), or the uninstaller
// (/uninstall, with /purge to remove the data folder too).
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "installer/install_run.h"
#include "installer/installer_gui.h"
#include "installer/payload_archive.h"
#include "installer/uninstall.h"
#include "platform/local_time.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

namespace {

using vellora::platform::narrow;
using vellora::platform::widen;

// The payload folder of this run: made afresh, removed when the installer ends.
class PayloadFolder {
public:
    explicit PayloadFolder(vellora::platform::Files& files) : files_(files) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        const std::wstring base = (n ? std::wstring(temp, n) : std::wstring(L".\\")) + L"Vellora_Setup-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-";
        for (unsigned attempt = GetTickCount(); path_.empty(); ++attempt) {
            const std::wstring candidate = base + std::to_wstring(attempt);
            if (CreateDirectoryW(candidate.c_str(), nullptr))
                path_ = narrow(candidate);
            else if (GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
    }
    ~PayloadFolder() {
        if (path_.empty()) return;
        try {
            files_.remove_tree(path_);
        } catch (const std::exception&) {
        }
    }
    PayloadFolder(const PayloadFolder&) = delete;
    PayloadFolder& operator=(const PayloadFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    vellora::platform::Files& files_;
    std::string path_;
};

std::string own_program() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return narrow(path);
}

struct Options {
    bool silent = false;
    bool uninstall = false;
    bool purge = false;
    std::string given;  // as typed, for the elevated instance
};

Options read_options() {
    Options options;
    int argc = 0;
    const vellora::platform::OwnedHandle<wchar_t**, &LocalFree> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    for (int i = 1; argv && i < argc; ++i) {
        const std::wstring arg = argv.get()[i];
        if (_wcsicmp(arg.c_str(), L"/S") == 0 || _wcsicmp(arg.c_str(), L"/quiet") == 0)
            options.silent = true;
        else if (_wcsicmp(arg.c_str(), L"/uninstall") == 0)
            options.uninstall = true;
        else if (_wcsicmp(arg.c_str(), L"/purge") == 0)
            options.purge = true;
        else
            continue;
        if (!options.given.empty()) options.given += ' ';
        options.given += narrow(arg);
    }
    return options;
}

std::string today() {
    const std::tm t = vellora::platform::local_time(std::time(nullptr));
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return text;
}

// Silent runs tell the console that started them, when there is one.
vellora::installer::LogFn console_log() {
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
    return [attached](const std::string& line) {
        if (!attached) return;
        const std::wstring text = widen(line) + L"\r\n";
        DWORD written = 0;
        WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.c_str(), static_cast<DWORD>(text.size()), &written,
                      nullptr);
    };
}

bool inside_install_dir(const std::string& path) {
    const std::wstring dir = widen(std::string(vellora::installer::INSTALL_DIR) + "\\");
    const std::wstring p = widen(path);
    return p.size() > dir.size() && _wcsnicmp(p.c_str(), dir.c_str(), dir.size()) == 0;
}

// The uninstaller removes the folder it was started from, which cannot go
// while its running program file is in it: the file is moved to %TEMP% (a
// running program may be renamed, not deleted), started again from there to
// do the work, and this process waits for it and hands on its exit code.
int uninstall_from_a_copy(const Options& options) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring copy =
        std::wstring(temp, n) + L"Vellora_Uninstall-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    const std::wstring self = widen(own_program());
    if (!MoveFileExW(self.c_str(), copy.c_str(), MOVEFILE_COPY_ALLOWED) &&
        !CopyFileW(self.c_str(), copy.c_str(), FALSE))
        return 1;
    std::wstring line = L"\"" + copy + L"\" " + widen(options.given);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, temp, &si, &pi)) return 1;
    DWORD code = 1;
    {
        const vellora::platform::KernelHandle thread(pi.hThread), process(pi.hProcess);
        WaitForSingleObject(process.get(), INFINITE);
        GetExitCodeProcess(process.get(), &code);
    }
    // This process still runs from the moved file: it goes at the next restart.
    if (!DeleteFileW(copy.c_str())) MoveFileExW(copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return static_cast<int>(code);
}

int uninstall(vellora::platform::InstallerSystem sys, const Options& options) {
    using namespace vellora::installer;
    if (inside_install_dir(own_program())) return uninstall_from_a_copy(options);
    const std::string log_path = install_log_path(sys.processes, sys.files, today());
    const LogFn log = logging_to_file(sys.files, log_path, console_log());
    const bool ok = run_uninstall(sys, options.purge, log);
    if (!options.silent)
        MessageBoxW(nullptr,
                    ok ? L"Vellora a ete desinstalle."
                       : widen("La desinstallation est incomplete.\nDetails dans " + log_path).c_str(),
                    L"Desinstallation de Vellora", MB_OK | (ok ? MB_ICONINFORMATION : MB_ICONWARNING));
    return ok ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Elevated and started from Downloads: a DLL planted beside the program
    // must never be loaded, only the system's own.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    using namespace vellora::installer;
    const Options options = read_options();
    const auto machine = vellora::platform::make_system_installer_system();
    const vellora::platform::InstallerSystem sys = machine.system();
    if (!sys.processes.is_admin()) {
        // A silent run has nobody to answer the elevation prompt.
        if (options.silent) {
            console_log()("Erreur : Vellora_Setup doit etre lance en administrateur.");
            ExitProcess(1);
        }
        sys.processes.relaunch_elevated(options.given);
        return 0;
    }
    if (options.uninstall) ExitProcess(static_cast<UINT>(uninstall(sys, options)));

    int status = 0;
    {
        PayloadFolder payload(sys.files);
        try {
            if (payload.path().empty()) throw PayloadError("dossier temporaire impossible a creer");
            extract_payload(std::filesystem::path(widen(own_program())), std::filesystem::path(widen(payload.path())));
        } catch (const std::exception& e) {
            // Checked before anything else happens: nothing on the machine has changed.
            const std::string text = std::string("Le fichier d'installation est endommage ou incomplet (") + e.what() +
                                     ").\n\nTelechargez Vellora_Setup.exe a nouveau. Rien n'a ete modifie sur cet "
                                     "ordinateur.";
            if (options.silent)
                console_log()("Erreur : " + text);
            else
                MessageBoxW(nullptr, widen(text).c_str(), L"Installateur endommage", MB_OK | MB_ICONERROR);
            status = 1;
        }
        if (status == 0) {
            InstallPlan plan;
            plan.source_dir = payload.path();
            plan.setup_program = own_program();
            const std::string log_path = install_log_path(sys.processes, sys.files, today());
            const LogFn to_file = logging_to_file(sys.files, log_path, [](const std::string&) {});
            if (options.silent) {
                const LogFn log = logging_to_file(sys.files, log_path, console_log());
                const bool ok = run_installation(installation_steps(sys, plan), log, [](int) {});
                for (const auto& line : install_summary(ok, *plan.report).lines) log(line);
                status = ok ? 0 : 1;
            } else {
                InstallerGUI gui(installation_steps(sys, plan), payload.path() + "\\logo.png", plan.report, to_file);
                gui.run();
            }
        }
    }
    // The worker may still be inside a step: end the process here, without
    // running static destructors under its feet.
    ExitProcess(static_cast<UINT>(status));
}
