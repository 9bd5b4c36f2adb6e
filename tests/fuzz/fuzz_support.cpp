#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "utils/config.h"
#include "utils/logging.h"

namespace vellora::fuzz {

namespace {

std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
}

// An exception leaving an atexit handler would end in std::terminate, so removal errors are
// dropped.
void remove_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

}  // namespace

const std::filesystem::path& private_folder() { return folder(); }

void prepare_process() {
    static const bool done = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellora-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder() = pattern;
        std::atexit(remove_folder);
        ::setenv("PROGRAMDATA", pattern.c_str(), 1);
        (void)config();              // the module sets itself up in the private folder
        configure_root_logging({});  // then logs nowhere
        return true;
    }();
    (void)done;
}

}  // namespace vellora::fuzz
