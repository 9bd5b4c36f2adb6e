/*
 * Resolves a path against the running executable's folder, folding ".." parts by text alone,
 * without touching the disk.
 */
#include "support/source_tree_path.h"

#include "platform/environment.h"
#include "utils/paths.h"

namespace vellora::testing {

std::filesystem::path source_tree_path(std::string_view relative_to_test_program) {
    return (path_from_utf8(platform::executable_directory()) / path_from_utf8(relative_to_test_program))
        .lexically_normal();
}

}  // namespace vellora::testing
