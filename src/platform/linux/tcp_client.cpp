/*
 * Gives a blocking IPv4 TCP connection with bounded waits, reporting failures as NetworkError. The
 * constructor resolves the host and connects through connect_with_timeout, which also sets the
 * limit for later sends. After that, send_all and receive work on the one descriptor held in
 * socket_, and the destructor closes it.
 */
#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/linux/poll_input.h"

namespace vellora::platform {

namespace {

[[noreturn]] void network_fail(const std::string& step, int error) {
    throw NetworkError(step + ": " + std::system_category().message(error));
}

int connect_with_timeout(const addrinfo& address, std::chrono::milliseconds timeout) {
    int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) network_fail("création du socket", errno);
    // Non-blocking only while connecting, so poll can bound the wait.
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        // EINPROGRESS means the connection is still being set up; another error is final at once.
        if (error == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            int ready;
            do {
                ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
            } while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                error = errno;
            } else {
                // Becoming writable only shows that the attempt has ended. SO_ERROR tells how: 0
                // for connected, otherwise the error, such as ECONNREFUSED.
                socklen_t size = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            }
        }
    }
    // The code is held in a local, so close cannot overwrite it before it is reported.
    if (error != 0) {
        ::close(fd);
        network_fail("connexion", error);
    }
    fcntl(fd, F_SETFL, flags);
    timeval limit{};
    // Splits the limit into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs.
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

}  // namespace

TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    : socket_(-1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); status != 0) {
        throw NetworkError("résolution de l'adresse " + host + ": " + gai_strerror(status));
    }
    // The first address only, as a plain IPv4 client would.
    try {
        socket_ = connect_with_timeout(*found, timeout);
    } catch (...) {
        // The address list must outlive the connection attempt and is freed on both paths.
        freeaddrinfo(found);
        throw;
    }
    freeaddrinfo(found);
}

TcpConnection::~TcpConnection() {
    if (socket_ >= 0) ::close(static_cast<int>(socket_));
}

void TcpConnection::send_all(std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a broken connection into an EPIPE error instead of a SIGPIPE signal.
        ssize_t sent = ::send(static_cast<int>(socket_), data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // On this blocking socket, EAGAIN means the send limit ran out, so it is reported as a
            // time-out.
            network_fail("envoi", errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno);
        }
        // send may take only part: if 600 of 1000 bytes go, the loop continues with the remaining
        // 400.
        data.remove_prefix(static_cast<size_t>(sent));
    }
}

std::string TcpConnection::receive(std::size_t max, std::chrono::milliseconds wait) {
    const int fd = static_cast<int>(socket_);
    short revents = 0;
    const int ready = poll_input(fd, wait, revents);
    if (ready < 0) network_fail("lecture", errno);
    // An empty result means that nothing arrived in time; a closed connection throws below
    // instead.
    if (ready == 0) return {};
    std::string got(max, '\0');
    ssize_t n;
    do {
        n = ::recv(fd, got.data(), max, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) network_fail("lecture", errno);
    if (n == 0) throw NetworkError("lecture: connexion fermée par l'imprimante");
    got.resize(static_cast<std::size_t>(n));
    return got;
}

void TcpConnection::shutdown_send() {
    // Closes only the sending side, so replies can still be received.
    if (::shutdown(static_cast<int>(socket_), SHUT_WR) != 0) network_fail("fermeture de l'envoi", errno);
}

}  // namespace vellora::platform
