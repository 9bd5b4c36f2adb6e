#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"

namespace vellora::platform {

// A socket call that failed; what() says which step and the system's reason.
class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One IPv4 TCP client connection (Winsock or BSD sockets), closed when it
// goes out of scope. The time-out bounds the connection and each send.
class TcpConnection final : public ByteStream {
public:
    // Resolves host (address or name) and connects; throws NetworkError.
    TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);
    ~TcpConnection() override;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Sends every byte; throws NetworkError.
    void send_all(std::string_view data) override;
    // Half-close: the peer sees the end of the data, the socket stays open.
    void shutdown_send();
    // Throws NetworkError when the connection broke or the peer closed it.
    std::string receive(std::size_t max, std::chrono::milliseconds wait) override;
    void finish() override { shutdown_send(); }

private:
    std::intptr_t socket_;
};

}  // namespace vellora::platform
