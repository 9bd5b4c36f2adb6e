#include "escpos/printer_profile.h"

#include <gtest/gtest.h>

#include "escpos/byte_hex.h"

namespace vellora {
namespace {

using testing::hex;

// Each drawer command's bytes, and its pulse units: 2 ms for ESC p, 10 ms
// for Star's ESC BEL n1 n2 (Star's drawer 2 has a fixed pulse).
TEST(PrinterProfile, DrawerCommandsInEachLanguage) {
    const struct {
        DrawerCommand command;
        int pin, on_ms, off_ms;
        const char* expected;
    } cases[] = {
        {DrawerCommand::escpos_pulse, 2, 100, 500, "1B 70 00 32 FA"},
        {DrawerCommand::escpos_pulse, 5, 50, 50, "1B 70 01 19 19"},
        {DrawerCommand::star_bell, 2, 100, 500, "1B 07 0A 32 07"},
        {DrawerCommand::star_bell, 2, 5, 5000, "1B 07 01 FF 07"},  // clamped to what n1 and n2 hold
        {DrawerCommand::star_bell, 5, 100, 500, "1A"},
        {DrawerCommand::star_raster, 2, 100, 500, "1B 07 0A 32 1B 2A 72 44 31 00"},
        {DrawerCommand::star_raster, 5, 100, 500, "1B 2A 72 44 32 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(drawer_command(c.command, c.pin, c.on_ms, c.off_ms)), c.expected)
            << static_cast<int>(c.command) << " pin " << c.pin;
}

}  // namespace
}  // namespace vellora
