// A COM port (or a Linux tty), opened exclusively at 8N1 without flow control.
#include "device/stream_link.h"
#include "platform/serial_port.h"

namespace vellora {

namespace {

class SerialLink final : public StreamLink {
public:
    explicit SerialLink(PrintTarget target) : target_(std::move(target)) {}

protected:
    std::unique_ptr<platform::ByteStream> connect() override {
        return platform::serial_ports().open_port(target_.address, target_.baudrate, target_.timeout);
    }

private:
    PrintTarget target_;
};

}  // namespace

std::unique_ptr<PrinterLink> make_serial_link(const PrintTarget& target) {
    return std::make_unique<SerialLink>(target);
}

}  // namespace vellora
