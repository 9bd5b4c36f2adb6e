#include <gtest/gtest.h>

#include "platform/environment.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

// Every test program gets its own data, local and temp folders, fixed before
// the settings module sets itself up on first use.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vellora::testing::TempDir root("vellora-tests");
    for (const char* var : {"PROGRAMDATA", "LOCALAPPDATA", "TEMP"}) {
        auto dir = root.path() / var;
        std::filesystem::create_directories(dir);
        vellora::platform::set_environment_variable(var, vellora::path_to_utf8(dir));
    }
    return RUN_ALL_TESTS();
}
