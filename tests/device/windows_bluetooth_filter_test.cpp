// Which devices of a Windows Bluetooth search count as in range now: the
// system list also holds remembered and paired devices that are far away.
#include <gtest/gtest.h>

#include "platform/windows/bluetooth_inquiry_filter.h"

namespace vellora::platform {
namespace {

SYSTEMTIME at(WORD minute, WORD second, WORD millisecond = 0) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 16;
    t.wHour = 14;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = millisecond;
    return t;
}

TEST(WindowsBluetoothInquiry, OnlyDevicesSeenSinceTheInquiryBeganOrConnected) {
    const SYSTEMTIME start = at(30, 10, 700);
    struct Case {
        const char* what;
        SYSTEMTIME last_seen;
        BOOL connected;
        bool in_range;
    };
    for (const Case& c : {
             Case{"answered the inquiry", at(30, 14), FALSE, true},
             Case{"answered in the second it began (whole seconds kept)", at(30, 10), FALSE, true},
             Case{"remembered, last seen before", at(29, 59, 999), FALSE, false},
             Case{"paired, never seen", SYSTEMTIME{}, FALSE, false},
             Case{"connected now", SYSTEMTIME{}, TRUE, true},
         }) {
        BLUETOOTH_DEVICE_INFO device{};
        device.dwSize = sizeof device;
        device.stLastSeen = c.last_seen;
        device.fConnected = c.connected;
        device.fRemembered = TRUE;
        EXPECT_EQ(seen_by_inquiry(device, start), c.in_range) << c.what;
    }
}

}  // namespace
}  // namespace vellora::platform
