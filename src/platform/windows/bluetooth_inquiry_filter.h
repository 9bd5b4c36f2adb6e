#pragma once
// Which devices of a Bluetooth search are in range now. BluetoothFindFirstDevice
// also returns remembered and paired devices from the system's list even when
// they are switched off or far away; a fresh inquiry only updates stLastSeen
// of the devices that answered it.
#include <windows.h>
#include <bluetoothapis.h>

namespace vellora::platform {

// SYSTEMTIME in 100 ns units; 0 for a time that names no date.
inline unsigned long long bluetooth_time_ticks(const SYSTEMTIME& time) {
    FILETIME file{};
    if (!SystemTimeToFileTime(&time, &file)) return 0;
    return (static_cast<unsigned long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// True for a device connected now or seen by the inquiry that began at
// `inquiry_start` (UTC, as stLastSeen). The stack may keep only whole seconds.
inline bool seen_by_inquiry(const BLUETOOTH_DEVICE_INFO& device, const SYSTEMTIME& inquiry_start) {
    if (device.fConnected) return true;
    SYSTEMTIME start = inquiry_start;
    start.wMilliseconds = 0;
    const unsigned long long seen = bluetooth_time_ticks(device.stLastSeen);
    return seen != 0 && seen >= bluetooth_time_ticks(start);
}

}  // namespace vellora::platform
