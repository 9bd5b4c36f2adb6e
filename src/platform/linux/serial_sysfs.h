#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace vellora::platform {

// Serial ports as /sys describes them: tty_class is /sys/class/tty, device
// names are dev_dir + the tty's name. Real hardware only (a `device` link),
// plus Bluetooth RFCOMM ttys; the legacy ttyS placeholders are left out.
std::vector<SerialPortInfo> enumerate_serial_ports_in(const std::filesystem::path& tty_class,
                                                      const std::string& dev_dir);

}  // namespace vellora::platform
