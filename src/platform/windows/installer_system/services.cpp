// The service manager: an existing service changed in place.
#include <windows.h>

#include "platform/windows/installer_system/failure.h"
#include "platform/windows/installer_system/win32_facilities.h"
#include "platform/windows/owned_handle.h"
#include "platform/windows/wide_string.h"

namespace vellora::platform::installer_win32 {

namespace {

using ServiceHandle = OwnedHandle<SC_HANDLE, &CloseServiceHandle>;

class Win32Services final : public Services {
public:
    void reconfigure(const std::string& name, const std::string& image_path, const std::string& display_name) override {
        ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
        if (!manager) fail(GetLastError());
        ServiceHandle service(OpenServiceW(manager.get(), widen(name).c_str(), SERVICE_CHANGE_CONFIG));
        if (!service) fail(GetLastError());
        if (!ChangeServiceConfigW(service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_NO_CHANGE,
                                  widen(image_path).c_str(), nullptr, nullptr, nullptr, L"LocalSystem", L"",
                                  widen(display_name).c_str()))
            fail(GetLastError());
    }
};

}  // namespace

std::unique_ptr<Services> make_services() { return std::make_unique<Win32Services>(); }

}  // namespace vellora::platform::installer_win32
