/*
 * Makes the process DPI aware with the best call the system offers. The per-monitor call of shcore
 * comes first; the older one of user32 is used when that is absent or refuses. A small owner class
 * loads each DLL and frees it at the end of its scope. The result is 2 for per-monitor, 1 for the
 * older call and 0 for neither.
 */
#include "platform/dpi_awareness.h"

#include <windows.h>

namespace vellora::platform {

namespace {

// Both entry points are looked up at run time: shcore's is missing before
// Windows 8.1, and neither may be required.
class Library {
public:
    explicit Library(const wchar_t* name) : module_(LoadLibraryW(name)) {}
    ~Library() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    template <class Function>
    Function find(const char* name) const {
        // A DLL that did not load gives null like a missing function, so callers need one test.
        if (module_ == nullptr) return nullptr;
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;
};

}  // namespace

int set_process_dpi_aware() {
    using SetAwareness = HRESULT(WINAPI*)(int);
    using SetAware = BOOL(WINAPI*)();
    constexpr int PROCESS_PER_MONITOR_DPI_AWARE = 2;
    {
        Library shcore(L"shcore.dll");
        auto set_awareness = shcore.find<SetAwareness>("SetProcessDpiAwareness");
        if (set_awareness != nullptr && SUCCEEDED(set_awareness(PROCESS_PER_MONITOR_DPI_AWARE))) return 2;
    }
    Library user32(L"user32.dll");
    auto set_aware = user32.find<SetAware>("SetProcessDPIAware");
    if (set_aware != nullptr && set_aware()) return 1;
    return 0;
}

}  // namespace vellora::platform
