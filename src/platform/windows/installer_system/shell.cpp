// Shell links through IShellLinkW, in a COM apartment held while they are written.
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/windows/installer_system/failure.h"
#include "platform/windows/installer_system/win32_facilities.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform::installer_win32 {

namespace {

class ComApartment {
public:
    ComApartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {
        if (FAILED(hr_) && hr_ != RPC_E_CHANGED_MODE) fail_hresult("COM", hr_);
    }
    ~ComApartment() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT hr_;
};

class Win32ShellLinks final : public ShellLinks {
public:
    std::string desktop_folder() override {
        OwnedHandle<wchar_t*, &CoTaskMemFree> path;
        // Every user's desktop: the one who typed the administrator password may not be the one at the till.
        const HRESULT hr = SHGetKnownFolderPath(FOLDERID_PublicDesktop, 0, nullptr, path.out());
        if (FAILED(hr)) fail_hresult("dossier Bureau", hr);
        return path ? narrow(path.get()) : std::string();
    }

    void save(const ShortcutSpec& link) override {
        ComPtr<IShellLinkW> shell_link;
        HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(shell_link.out()));
        if (FAILED(hr)) fail_hresult("CreateShortCut", hr);
        shell_link->SetPath(widen(link.target).c_str());
        shell_link->SetWorkingDirectory(widen(link.working_directory).c_str());
        shell_link->SetDescription(widen(link.description).c_str());
        if (!link.icon.empty()) shell_link->SetIconLocation(widen(link.icon).c_str(), 0);
        ComPtr<IPersistFile> file;
        hr = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out()));
        if (SUCCEEDED(hr)) hr = file->Save(widen(link.link_path).c_str(), TRUE);
        if (FAILED(hr)) fail_hresult(link.link_path, hr);
    }

private:
    ComApartment apartment_;
};

class Win32Shell final : public Shell {
public:
    std::unique_ptr<ShellLinks> open_links() override { return std::make_unique<Win32ShellLinks>(); }
};

}  // namespace

std::unique_ptr<Shell> make_shell() { return std::make_unique<Win32Shell>(); }

}  // namespace vellora::platform::installer_win32
