/*
 * Holds a loopback port by binding a socket to it without ever listening. The constructor lets the
 * system pick the port and reads it back; the destructor closes the socket, which gives the port
 * up.
 */
#include "loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vellora::tools {

ReservedLoopbackPort::ReservedLoopbackPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (socket_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    int yes = 1;
    // Both options must be set before bind to count for it.
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(socket_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // Saved first, as close may overwrite errno.
        const std::string reason = std::strerror(errno);
        ::close(socket_);
        throw std::runtime_error("réservation d'un port sur 127.0.0.1 impossible: " + reason);
    }
    port_ = ntohs(address.sin_port);
}

ReservedLoopbackPort::~ReservedLoopbackPort() { ::close(socket_); }

}  // namespace vellora::tools
