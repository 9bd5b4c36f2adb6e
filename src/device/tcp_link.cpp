// Raw TCP (port 9100 on network receipt printers).
#include <thread>

#include "device/stream_link.h"
#include "platform/tcp_client.h"

namespace vellora {

namespace {

class TcpLink final : public StreamLink {
public:
    explicit TcpLink(PrintTarget target) : target_(std::move(target)) {}

protected:
    std::unique_ptr<platform::ByteStream> connect() override {
        if (target_.port <= 0 || target_.port > 65535) throw platform::NetworkError("port TCP invalide");
        return std::make_unique<platform::TcpConnection>(target_.address, static_cast<std::uint16_t>(target_.port),
                                                         target_.timeout);
    }
    // Gives the printer time to take the data before the socket closes.
    void after_finish() override { std::this_thread::sleep_for(std::chrono::milliseconds(800)); }

private:
    PrintTarget target_;
};

}  // namespace

std::unique_ptr<PrinterLink> make_tcp_link(const PrintTarget& target) { return std::make_unique<TcpLink>(target); }

}  // namespace vellora
