#pragma once

#include <filesystem>
#include <string_view>

namespace vellora::testing {

// A folder of the source tree, given relative to the running test program's
// own folder. CMake passes such folders this way: an absolute path compiled
// into a test would differ between clones, and the compiler cache would miss
// it in every new one.
std::filesystem::path source_tree_path(std::string_view relative_to_test_program);

}  // namespace vellora::testing
