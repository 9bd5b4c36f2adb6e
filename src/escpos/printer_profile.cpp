#include "escpos/printer_profile.h"

#include <algorithm>

namespace vellora {

namespace {

// ESC BEL n1 n2: drawer 1's pulse, on for 10 x n1 ms and then off for
// 10 x n2 ms. It sets the pulse only; the command that fires it follows.
Bytes star_pulse_setting(int on_ms, int off_ms) {
    const auto units = [](int ms, int least) { return static_cast<char>(std::clamp(ms / 10, least, 255)); };
    return Bytes{'\x1b', '\x07', units(on_ms, 1), units(off_ms, 0)};
}

}  // namespace

Bytes drawer_command(DrawerCommand command, int pin, int on_ms, int off_ms) {
    const bool drawer_2 = pin == 5;
    switch (command) {
        case DrawerCommand::escpos_pulse: return drawer_pulse_command(pin, on_ms, off_ms);
        case DrawerCommand::star_bell:
            // Drawer 2 (SUB) has a fixed pulse of 200 ms.
            if (drawer_2) return Bytes{'\x1a'};
            return star_pulse_setting(on_ms, off_ms) + '\x07';
        case DrawerCommand::star_raster:
            // ESC * r D n NUL, n in ASCII digits: "1" drawer 1, "2" drawer 2.
            // Whether the printer reads ESC BEL between raster lines is not
            // known; if not, it keeps its own pulse (200 ms by default).
            return (drawer_2 ? Bytes{} : star_pulse_setting(on_ms, off_ms)) +
                   Bytes{'\x1b', '*', 'r', 'D', drawer_2 ? '2' : '1', '\x00'};
    }
    return {};
}

}  // namespace vellora
