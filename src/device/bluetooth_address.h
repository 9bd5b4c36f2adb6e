#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bluetooth.h"

namespace vellora {

// "AA:BB:CC:DD:EE:FF" (either case), most significant octet first.
std::optional<platform::BluetoothAddress> parse_bluetooth_address(std::string_view text);
std::string format_bluetooth_address(const platform::BluetoothAddress& address);

}  // namespace vellora
