#include "platform/linux/cups_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/spooler.h"

namespace vellora::platform {

namespace {

constexpr const char* kLibraryName = "libcups.so.2";

struct LoadResult {
    CupsLibrary library;
    std::string error;  // empty when every function was found
};

LoadResult load() {
    LoadResult result;
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        result.error = reason ? reason : kLibraryName;
        return result;
    }
#define VELLORA_CUPS_LOAD(name)                                                      \
    result.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!result.library.name && result.error.empty()) result.error = "fonction " #name " absente";
    VELLORA_CUPS_FUNCTIONS(VELLORA_CUPS_LOAD)
#undef VELLORA_CUPS_LOAD
    return result;
}

}  // namespace

const CupsLibrary& cups_library() {
    // A failed load is kept as well: later calls throw the same error without trying again.
    static const LoadResult loaded = load();  // thread-safe, once
    if (!loaded.error.empty()) {
        throw SpoolerError(std::string("bibliothèque CUPS (") + kLibraryName + ") inutilisable: " + loaded.error);
    }
    return loaded.library;
}

}  // namespace vellora::platform
