#pragma once

#include <cstdint>

namespace vellora::tools {

// A port on 127.0.0.1 held by a socket that is bound and never listens.
// While the object lives the system hands the port to nobody else, and
// connections to it are refused: a port where nothing answers.
// A program that a test starts on this port can still bind it, because the
// reservation allows address and port reuse as the HTTP server and cupsd ask
// for: the test keeps the reservation until that program listens, so no other
// program can take the port in between.
class ReservedLoopbackPort {
public:
    // Throws std::runtime_error when no socket can be bound.
    ReservedLoopbackPort();
    ~ReservedLoopbackPort();
    ReservedLoopbackPort(const ReservedLoopbackPort&) = delete;
    ReservedLoopbackPort& operator=(const ReservedLoopbackPort&) = delete;

    std::uint16_t port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace vellora::tools
