/*
 * A blocking TCP client over Winsock, with time limits on connecting, sending and waiting for
 * data. The constructor starts Winsock if needed, resolves the host and connects; after that
 * send_all, receive and shutdown_send work on the one socket until the destructor closes it.
 * Failures surface as NetworkError carrying the step's name and, where there is one, the system's
 * message.
 */
#include "platform/tcp_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "platform/windows/system_message.h"

namespace vellora::platform {

namespace {

// Winsock needs one WSAStartup per process before the first socket.
struct ProcessWinsockSession {
    bool ready;
    ProcessWinsockSession() {
        WSADATA data;
        ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~ProcessWinsockSession() {
        if (ready) WSACleanup();
    }
};

void ensure_winsock() {
    // Initialised on the first call only, even with several threads, and cleaned up at process
    // exit. A failed start is remembered, so later connections throw as well.
    static ProcessWinsockSession session;
    if (!session.ready) throw NetworkError("initialisation de Winsock impossible");
}

[[noreturn]] void network_fail(const std::string& step, int error) {
    throw NetworkError(step + ": " + system_message(static_cast<DWORD>(error)));
}

// Tries one address and returns a connected socket in blocking mode, which the caller owns. The
// socket is made non-blocking first because a blocking connect would wait for the system's own
// limit instead of timeout.
SOCKET connect_with_timeout(const addrinfo& address, std::chrono::milliseconds timeout) {
    SOCKET s = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) network_fail("création du socket", WSAGetLastError());
    u_long non_blocking = 1;
    ioctlsocket(s, FIONBIO, &non_blocking);
    int error = 0;
    if (::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == SOCKET_ERROR) {
        error = WSAGetLastError();
        // The normal answer of a non-blocking connect: the attempt is under way and select waits
        // for its outcome.
        if (error == WSAEWOULDBLOCK) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            // Winsock signals a refused or failed connect in the exception set, not the writable
            // one; without it a refusal would look like a timeout.
            FD_SET(s, &failed);
            timeval limit{};
            // Split into seconds and microseconds: 1500 ms gives 1 and 500000.
            limit.tv_sec = static_cast<long>(timeout.count() / 1000);
            limit.tv_usec = static_cast<long>((timeout.count() % 1000) * 1000);
            int ready = ::select(0, nullptr, &writable, &failed, &limit);
            if (ready == 0) {
                error = WSAETIMEDOUT;
            } else if (ready == SOCKET_ERROR) {
                error = WSAGetLastError();
            } else {
                // SO_ERROR replaces WSAEWOULDBLOCK with the final result, which is 0 once
                // connected.
                int size = sizeof error;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
            }
        }
    }
    if (error != 0) {
        closesocket(s);
        network_fail("connexion", error);
    }
    // Back to blocking mode, so that send waits for buffer space instead of failing with
    // WSAEWOULDBLOCK.
    non_blocking = 0;
    ioctlsocket(s, FIONBIO, &non_blocking);
    // The connect limit also bounds each later send call, not send_all as a whole.
    DWORD limit_ms = static_cast<DWORD>(timeout.count());
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit_ms), sizeof limit_ms);
    return s;
}

}  // namespace

TcpConnection::TcpConnection(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
    : socket_(static_cast<std::intptr_t>(INVALID_SOCKET)) {
    ensure_winsock();
    addrinfo hints{};
    // IPv4 only, and only the first address found is tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); status != 0) {
        throw NetworkError("résolution de l'adresse " + host + ": " + system_message(static_cast<DWORD>(status)));
    }
    // The address list must outlive the connect and be freed on both paths.
    try {
        socket_ = static_cast<std::intptr_t>(connect_with_timeout(*found, timeout));
    } catch (...) {
        freeaddrinfo(found);
        throw;
    }
    freeaddrinfo(found);
}

TcpConnection::~TcpConnection() {
    if (static_cast<SOCKET>(socket_) != INVALID_SOCKET) closesocket(static_cast<SOCKET>(socket_));
}

void TcpConnection::send_all(std::string_view data) {
    while (!data.empty()) {
        // send takes an int length and may accept fewer bytes than asked, so the loop advances by
        // what was really sent.
        int chunk = data.size() > 0x7fffffff ? 0x7fffffff : static_cast<int>(data.size());
        int sent = ::send(static_cast<SOCKET>(socket_), data.data(), chunk, 0);
        if (sent == SOCKET_ERROR) network_fail("envoi", WSAGetLastError());
        data.remove_prefix(static_cast<size_t>(sent));
    }
}

// Waits at most wait for data, then returns what one recv gives, up to max bytes. An empty string
// means that nothing came in time; a connection closed by the peer throws instead, so a polling
// caller can tell the two apart.
std::string TcpConnection::receive(std::size_t max, std::chrono::milliseconds wait) {
    const SOCKET s = static_cast<SOCKET>(socket_);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval limit{};
    limit.tv_sec = static_cast<long>(wait.count() / 1000);
    limit.tv_usec = static_cast<long>((wait.count() % 1000) * 1000);
    const int ready = ::select(0, &readable, nullptr, nullptr, &limit);
    if (ready == SOCKET_ERROR) network_fail("lecture", WSAGetLastError());
    if (ready == 0) return {};
    std::string got(max, '\0');
    const int n = ::recv(s, got.data(), static_cast<int>(std::min<std::size_t>(max, 0x7fffffff)), 0);
    if (n == SOCKET_ERROR) network_fail("lecture", WSAGetLastError());
    if (n == 0) throw NetworkError("lecture: connexion fermée par l'imprimante");
    got.resize(static_cast<std::size_t>(n));
    return got;
}

// Ends only the sending direction: the peer sees the end of the data, while receive can still read
// its reply.
void TcpConnection::shutdown_send() {
    if (::shutdown(static_cast<SOCKET>(socket_), SD_SEND) == SOCKET_ERROR) {
        network_fail("fermeture de l'envoi", WSAGetLastError());
    }
}

}  // namespace vellora::platform
