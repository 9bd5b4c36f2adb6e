#pragma once

#include <memory>

#include "device/printer_link.h"
#include "platform/byte_stream.h"

namespace vellora {

// What the serial, TCP and RFCOMM links share: a byte stream that the
// transport opens, written and read as it is.
class StreamLink : public PrinterLink {
public:
    void open() override { stream_ = connect(); }
    void send(std::string_view bytes) override { stream().send_all(bytes); }
    std::string read(std::size_t max, LinkClock::time_point deadline) override;
    bool two_way() const override { return stream_ && stream_->can_receive(); }
    void close() override;

protected:
    virtual std::unique_ptr<platform::ByteStream> connect() = 0;
    // Runs after the job was finished, before the connection is released.
    virtual void after_finish() {}

private:
    platform::ByteStream& stream();
    std::unique_ptr<platform::ByteStream> stream_;
};

}  // namespace vellora
