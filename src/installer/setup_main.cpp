// Vellora_Setup: asks for administrator rights when it has none, unpacks its
// payload into a private temporary folder, and runs the installer window.
#include <windows.h>

#include <string>

#include "installer/install_run.h"
#include "installer/installer_gui.h"
#include "installer/payload_archive.h"
#include "platform/windows/wide_string.h"

namespace {

using vellora::platform::narrow;
using vellora::platform::widen;

// The payload folder of this run: made afresh, removed when the installer ends.
class PayloadFolder {
public:
    explicit PayloadFolder(vellora::platform::InstallerSystem& sys) : sys_(sys) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        const std::wstring base = (n ? std::wstring(temp, n) : std::wstring(L".\\")) + L"Vellora_Setup-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-";
        for (unsigned attempt = GetTickCount(); path_.empty(); ++attempt) {
            const std::wstring candidate = base + std::to_wstring(attempt);
            if (CreateDirectoryW(candidate.c_str(), nullptr)) path_ = narrow(candidate);
            else if (GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
    }
    ~PayloadFolder() {
        if (path_.empty()) return;
        try {
            sys_.remove_tree(path_);
        } catch (const std::exception&) {
        }
    }
    const std::string& path() const { return path_; }

private:
    vellora::platform::InstallerSystem& sys_;
    std::string path_;
};

std::string own_program() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return narrow(path);
}

std::string source_dir;

}  // namespace

namespace vellora::installer {
// The folder that holds the payload files while the installer runs.
const std::string& get_source_dir() { return source_dir; }
}  // namespace vellora::installer

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace vellora::installer;
    auto sys = vellora::platform::make_system_installer_system();
    if (!sys->is_admin()) {
        sys->relaunch_elevated();
        return 0;
    }
    int status = 0;
    {
        PayloadFolder payload(*sys);
        source_dir = payload.path();
        try {
            if (!source_dir.empty()) {
                const std::wstring self = widen(own_program());
                extract_payload(std::filesystem::path(self), std::filesystem::path(widen(source_dir)));
            }
        } catch (const std::exception& e) {
            // A damaged payload: the steps then find no files and say so.
            (void)e;
        }
        InstallerGUI gui(installation_steps(*sys, InstallPlan{get_source_dir()}), get_source_dir() + "\\logo.png");
        gui.run();
    }
    // The worker may still be inside a step: end the process here, without
    // running static destructors under its feet.
    ExitProcess(static_cast<UINT>(status));
}
