#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "api/app.h"
#include "api/http/http_server.h"
#include "queue/print_queue.h"
#include "utils/config.h"

namespace vellora::testing {

// The frame's server on 127.0.0.1 and a free port, in this process.
class TestServer {
public:
    explicit TestServer(const Application& app, const std::optional<CertificatePair>& tls = std::nullopt)
        : server_(make_server(app, tls)) {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a test port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() only reaches a server whose loop has started: a server
        // stopped before that would run on and the join would hang.
        for (int i = 0; i < 1000 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~TestServer() {
        server_->stop();
        thread_.join();
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(5);
        c.set_read_timeout(10);
        return c;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// Sets a setting for the life of the guard.
class SettingGuard {
public:
    SettingGuard(const std::string& key, Json value) : key_(key) {
        Json& cfg = config();
        if (auto it = cfg.find(key); it != cfg.end()) old_ = *it;
        cfg[key] = std::move(value);
    }
    ~SettingGuard() {
        if (old_) {
            config()[key_] = *old_;
        } else {
            config().erase(key_);
        }
    }
    SettingGuard(const SettingGuard&) = delete;
    SettingGuard& operator=(const SettingGuard&) = delete;

private:
    std::string key_;
    std::optional<Json> old_;
};

// create_app writes static/ under the working directory: build it in a temp
// folder, over the process's settings and the queue given, if any.
inline Application app_in(const std::filesystem::path& folder, queue::PrintQueue* print_queue = nullptr) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    try {
        Application app = create_app({config(), print_queue});
        std::filesystem::current_path(previous);
        return app;
    } catch (...) {
        std::filesystem::current_path(previous);
        throw;
    }
}

}  // namespace vellora::testing

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>

namespace vellora::testing {

// A TCP connection to 127.0.0.1, for requests the HTTP client would rewrite
// and for clients that connect and then say nothing. Winsock is started by
// the HTTP library, which every test program here links.
class RawConnection {
public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
#ifdef _WIN32
        const DWORD timeout = 10000;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        const bool opened = fd_ != INVALID_SOCKET;
#else
        timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const bool opened = fd_ >= 0;
#endif
        if (!opened || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot connect to the test server");
    }
    ~RawConnection() {
#ifdef _WIN32
        ::closesocket(fd_);
#else
        ::close(fd_);
#endif
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void send_text(const std::string& text) {
#ifdef _WIN32
        (void)::send(fd_, text.data(), static_cast<int>(text.size()), 0);
#else
        (void)::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
#endif
    }
    // Everything until the server closes the connection (or 10 s pass).
    std::string read_all() {
        std::string out;
        char buf[4096];
        for (;;) {
            const auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return out;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
#ifdef _WIN32
    SOCKET fd_;
#else
    int fd_;
#endif
};

// Sends one request with "Connection: close" and returns the status line.
inline std::string raw_status_line(int port, const std::string& method, const std::string& target) {
    RawConnection c(port);
    c.send_text(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string answer = c.read_all();
    return answer.substr(0, answer.find("\r\n"));
}

}  // namespace vellora::testing
