// Raw bytes as everything one client sends on a connection, read by the HTTP
// server (the vendored cpp-httplib with our limits and strict framing):
// request lines, headers, bodies in every framing, and requests one after
// another on the kept connection, as the server's connection loop runs them.
// Every answer must begin with a status line, and no body past the limit may
// reach the handler.
#include <httplib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "api/http/json_io.h"
#include "fuzz_support.h"

namespace {

// The bytes of the input as the connection's reads; what the server writes
// is kept for the checks.
class InputStream final : public httplib::Stream {
public:
    explicit InputStream(std::string_view input) : input_(input) {}

    bool is_readable() const override { return !input_.empty(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, input_.size());
        std::memcpy(ptr, input_.data(), n);
        input_.remove_prefix(n);
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        written_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 50000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 5789;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

    bool exhausted() const { return input_.empty(); }
    std::string take_written() { return std::exchange(written_, {}); }

private:
    std::string_view input_;
    std::string written_;
};

// The server's own request reading, reached through its connection step.
class ReaderUnderTest final : public httplib::Server {
public:
    ReaderUnderTest() {
        set_payload_max_length(vellora::MAX_REQUEST_BODY);
        set_request_handler([](httplib::Request& req, httplib::Response& res) {
            if (req.body.size() > vellora::MAX_REQUEST_BODY) std::abort();
            res.set_content(std::to_string(req.body.size()), "text/plain");
        });
    }
    using httplib::Server::process_request;
};

bool starts_with_status_line(std::string_view answer) {
    if (answer.size() < 14 || answer.substr(0, 9) != "HTTP/1.1 ") return false;
    for (std::size_t i = 9; i < 12; ++i)
        if (answer[i] < '0' || answer[i] > '9') return false;
    return answer[12] == ' ' && answer.find("\r\n") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ReaderUnderTest server;
    InputStream connection(vellora::fuzz::as_text(data, size));
    // As many requests as the server's keep-alive allows on one connection.
    for (int count = CPPHTTPLIB_KEEPALIVE_MAX_COUNT; count > 0 && !connection.exhausted(); --count) {
        bool closed = false;
        const bool served = server.process_request(connection, count == 1, closed, [](httplib::Request&) {});
        const std::string answer = connection.take_written();
        if (!answer.empty() && !starts_with_status_line(answer)) std::abort();
        if (!served || closed) break;
    }
    return 0;
}
