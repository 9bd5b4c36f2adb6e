#include <gtest/gtest.h>

#include "platform/serial_port.h"

namespace vellora::platform {
namespace {

TEST(ComPortName, OnlyComPortsGetADevicePath) {
    const std::pair<const char*, const char*> accepted[] = {
        {"COM1", R"(\\.\COM1)"},
        {"com3", R"(\\.\COM3)"},
        {R"(\\.\COM10)", R"(\\.\COM10)"},
        {R"(\\.\cOm256)", R"(\\.\COM256)"},
    };
    for (const auto& [name, path] : accepted) EXPECT_EQ(com_port_path(name), path) << name;

    for (const char* name : {"", "COM", "COM0", "COM01", "COM257", "COM1000", "COM1:", "COM1 ", " COM1", "COM-1",
                             "LPT1", "CON", R"(\\.\PhysicalDrive0)", R"(\\?\COM1)", R"(\\.\COM1\x)",
                             R"(\\host\share\COM1)", R"(C:\windows\win.ini)", "/dev/ttyUSB0", "NUL"})
        EXPECT_FALSE(com_port_path(name)) << name;
}

}  // namespace
}  // namespace vellora::platform
