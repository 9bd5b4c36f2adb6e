/*
 * Checks, from one table of spellings, which paths is_network_or_device_path flags and which
 * local, relative or empty ones it lets through.
 */
#include "utils/paths.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(Paths, NetworkAndDevicePathsAreRecognisedWhateverTheSystem) {
    struct Case {
        const char* path;
        bool refused;
    };
    const Case cases[] = {
        {R"(\\host\share\logo.png)", true},
        {"//host/share/logo.png", true},
        {R"(\/host\share)", true},
        {R"(/\host/share)", true},
        {R"(\\?\C:\logos\logo.png)", true},
        {R"(\\?\UNC\host\share\logo.png)", true},
        {R"(\\.\PhysicalDrive0)", true},
        {"//./COM1", true},
        {R"(\??\UNC\host\share\logo.png)", true},
        {"/?\?/C:/logo.png", true},
        {"//", true},
        {R"(C:\ProgramData\Vellora\logo.png)", false},
        {"C:/logos/logo.png", false},
        {R"(\logos\logo.png)", false},
        {"/var/lib/Vellora/logo.png", false},
        {"logos/logo.png", false},
        {"?\?/logo.png", false},
        {"/?x/logo.png", false},
        {"/", false},
        {"", false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed path tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(is_network_or_device_path(c.path), c.refused) << c.path;
}

}  // namespace
}  // namespace vellora
