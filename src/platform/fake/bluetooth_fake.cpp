/*
 * Answers inquiries and RFCOMM sends from the scripted public fields and logs each request under
 * one mutex. inquiries and sends return copies of the logs, so a test can read them while other
 * threads still use the stack.
 */
#include "platform/fake/bluetooth_fake.h"

namespace vellora::platform {

std::vector<std::chrono::seconds> FakeBluetoothStack::inquiries() const {
    std::lock_guard lock(mutex_);
    return inquiries_;
}

std::vector<FakeBluetoothStack::Send> FakeBluetoothStack::sends() const {
    std::lock_guard lock(mutex_);
    return sends_;
}

BluetoothInquiry FakeBluetoothStack::inquire(std::chrono::seconds duration) {
    std::lock_guard lock(mutex_);
    inquiries_.push_back(duration);
    return inquiry_result;
}

void FakeBluetoothStack::rfcomm_send(const BluetoothAddress& address, int channel, std::string_view data,
                                     std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    sends_.push_back(Send{address, channel, std::string(data), timeout});
    // Thrown after the record is made, so sends() lists failed attempts too.
    if (send_failure) throw BluetoothError(*send_failure);
}

}  // namespace vellora::platform
