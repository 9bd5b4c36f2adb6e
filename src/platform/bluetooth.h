#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/seam.h"

namespace vellora::platform {

// A 48-bit device address, most significant octet first (the order of AA:BB:CC:DD:EE:FF).
using BluetoothAddress = std::array<std::uint8_t, 6>;

// An RFCOMM call that failed; what() says which step and the system's reason.
class BluetoothError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BluetoothDeviceInfo {
    BluetoothAddress address{};
    std::string name;                // UTF-8; empty when the device told none
    std::uint32_t device_class = 0;  // 24-bit class of device
};

struct BluetoothInquiry {
    enum class Outcome {
        done,         // the inquiry ran to its end
        unavailable,  // no Bluetooth stack or no adapter: scanning is impossible
        failed,       // the inquiry broke off; `devices` holds what was found before
    };
    Outcome outcome = Outcome::done;
    std::vector<BluetoothDeviceInfo> devices;  // in the order the stack reported them
    std::string error;                         // French, when not done
};

// The operating system's Bluetooth: device inquiry and RFCOMM stream sockets.
class BluetoothStack {
public:
    virtual ~BluetoothStack() = default;

    // Blocks for about `duration`. Reports names and classes of device and
    // bypasses the cache of earlier inquiries, so only devices in range now appear.
    virtual BluetoothInquiry inquire(std::chrono::seconds duration) = 0;

    // Connects to RFCOMM `channel` (1 to 30) of `address` and sends all of
    // `data`. The connection and the whole sending are each bounded by
    // `timeout`; the socket is closed on every path. Throws BluetoothError.
    virtual void rfcomm_send(const BluetoothAddress& address, int channel, std::string_view data,
                             std::chrono::milliseconds timeout) = 0;
    // A connection to RFCOMM `channel` of `address` kept open for a job and
    // its replies; the connection and each send are bounded by `timeout`.
    // Throws BluetoothError. Stacks that only implement rfcomm_send give a
    // one-way stream that sends the whole job on finish().
    virtual std::unique_ptr<ByteStream> rfcomm_connect(const BluetoothAddress& address, int channel,
                                                       std::chrono::milliseconds timeout) {
        return std::make_unique<BufferedJobStream>(
            [this, address, channel, timeout](std::string_view job) { rfcomm_send(address, channel, job, timeout); });
    }

    // True when the sockets come from a Bluetooth library (BlueZ), false when
    // they are the system's own Winsock AF_BTH sockets.
    virtual bool library_sockets() const = 0;
};

// BlueZ on Linux; the Bluetooth API and Winsock on Windows.
std::unique_ptr<BluetoothStack> make_system_bluetooth_stack();

// The process-wide stack: the system's unless a test swapped it.
inline BluetoothStack& bluetooth_stack() { return current_seam<BluetoothStack>(make_system_bluetooth_stack); }
using ScopedBluetoothStackOverride = ScopedSeamOverride<BluetoothStack>;

}  // namespace vellora::platform
