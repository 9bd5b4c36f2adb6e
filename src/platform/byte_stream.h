#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vellora::platform {

// One open two-way connection to a printer (TCP socket, serial port, RFCOMM
// socket), released when the object goes. Failures throw the seam's own error.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Sends every byte, in order.
    virtual void send_all(std::string_view data) = 0;
    // What arrives within `wait` (at most `max` bytes); empty when nothing
    // came. Throws when the link broke or the printer closed it.
    virtual std::string receive(std::size_t max, std::chrono::milliseconds wait) = 0;
    // False for a link that cannot carry anything back (receive then gives nothing).
    virtual bool can_receive() const { return true; }
    // The job is whole: the output is drained (serial) or the sending side
    // closed (TCP). Nothing is sent after this; replies can still be read.
    virtual void finish() = 0;
};

// A one-way stream for seams whose implementation can only take a whole job
// in one call: the bytes are kept and handed to `write_whole` by finish().
class BufferedJobStream final : public ByteStream {
public:
    explicit BufferedJobStream(std::function<void(std::string_view)> write_whole)
        : write_whole_(std::move(write_whole)) {}
    void send_all(std::string_view data) override { job_.append(data); }
    std::string receive(std::size_t, std::chrono::milliseconds) override { return {}; }
    bool can_receive() const override { return false; }
    void finish() override { write_whole_(job_); }

private:
    std::function<void(std::string_view)> write_whole_;
    std::string job_;
};

}  // namespace vellora::platform
