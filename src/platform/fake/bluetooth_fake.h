#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "platform/bluetooth.h"

namespace vellora::platform {

// A scripted Bluetooth stack that records what it was asked. Put it in place
// with ScopedBluetoothStackOverride.
class FakeBluetoothStack final : public BluetoothStack {
public:
    struct Send {
        BluetoothAddress address;
        int channel;
        std::string data;
        std::chrono::milliseconds timeout;
    };

    // Script: what the next inquiries return, and whether sending fails.
    BluetoothInquiry inquiry_result;
    std::optional<std::string> send_failure;  // thrown as BluetoothError
    bool sockets_from_library = true;

    std::vector<std::chrono::seconds> inquiries() const;
    std::vector<Send> sends() const;

    BluetoothInquiry inquire(std::chrono::seconds duration) override;
    void rfcomm_send(const BluetoothAddress& address, int channel, std::string_view data,
                     std::chrono::milliseconds timeout) override;
    bool library_sockets() const override { return sockets_from_library; }

private:
    mutable std::mutex mutex_;
    std::vector<std::chrono::seconds> inquiries_;
    std::vector<Send> sends_;
};

}  // namespace vellora::platform
