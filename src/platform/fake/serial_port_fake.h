#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/serial_port.h"

namespace vellora::platform {

// In-memory serial ports for tests: scripted ports and failures, and a record
// of every job written. Safe to use from several threads.
class FakeSerialPorts final : public SerialPorts {
public:
    struct Write {
        std::string device;
        std::string data;
        int baudrate = 0;
        std::chrono::milliseconds read_timeout{0};
    };

    void add_port(SerialPortInfo port);
    void set_available(bool available);
    void fail_enumeration(std::string reason);
    // Opening this device fails (as a port held by another job does).
    void fail_device(const std::string& device);
    std::vector<Write> writes() const;

    bool available() const override;
    std::vector<SerialPortInfo> enumerate() override;
    void write_job(const std::string& device, std::string_view data, int baudrate,
                   std::chrono::milliseconds read_timeout) override;

private:
    mutable std::mutex mutex_;
    bool available_ = true;
    std::vector<SerialPortInfo> ports_;
    std::optional<std::string> enumeration_failure_;
    std::set<std::string> failing_;
    std::vector<Write> writes_;
};

}  // namespace vellora::platform
