#include "api/http/http_server.h"

#include <httplib.h>

#include <chrono>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <stdexcept>
#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#endif

#include "api/http/application.h"
#include "api/http/connection_registry.h"
#include "api/http/json_io.h"
#include "api/http/worker_pool.h"
#include "escpos/logo_budget.h"
#include "platform/service_host.h"
#include "utils/log.h"
#include "utils/paths.h"

namespace vellora {

namespace {

// A few warm workers; the rest come and go with the load.
constexpr std::size_t kWarmWorkers = 2;
constexpr std::size_t kMaxWorkers = 512;
constexpr std::chrono::seconds kWorkerIdleTime{30};
// A real client sends its request line and headers at once; a slow one is cut off.
constexpr std::chrono::seconds kRequestHeadTimeout{5};

// After a request this large, the memory its parsing took goes back to the
// system: glibc keeps freed pages of its arenas otherwise, and a few large
// requests in a row would leave the service that large for good.
constexpr std::size_t kLargeBody = std::size_t{1} << 20;

void return_freed_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Byte ranges of a static file: at most four, none overlapping; any other
// set gets the whole file, so a small request cannot ask for the same bytes
// hundreds of times. The place of a suffix range (the last N bytes) is not
// known here, so it may only come alone.
constexpr std::size_t kMaxRanges = 4;

bool ranges_acceptable(const httplib::Ranges& ranges) {
    if (ranges.size() > kMaxRanges) return false;
    if (ranges.size() < 2) return true;
    constexpr ssize_t open_end = std::numeric_limits<ssize_t>::max();
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].first < 0) return false;
        for (std::size_t j = i + 1; j < ranges.size(); ++j) {
            if (ranges[j].first < 0) return false;
            const ssize_t end_i = ranges[i].second < 0 ? open_end : ranges[i].second;
            const ssize_t end_j = ranges[j].second < 0 ? open_end : ranges[j].second;
            if (ranges[i].first <= end_j && ranges[j].first <= end_i) return false;
        }
    }
    return true;
}

// The connection this worker thread serves (reported busy on this thread
// just before its request is handled).
thread_local socket_t serving_socket = INVALID_SOCKET;

// True when the client has closed or reset its connection: the socket reads
// as ready, yet holds no byte. Bytes it sent ahead count as still there.
bool peer_has_left(socket_t sock) {
    if (sock == INVALID_SOCKET) return false;
#ifdef _WIN32
    WSAPOLLFD entry{};
    entry.fd = sock;
    entry.events = POLLRDNORM;
    if (WSAPoll(&entry, 1, 0) <= 0) return false;
#else
    pollfd entry{};
    entry.fd = sock;
    entry.events = POLLIN;
    if (::poll(&entry, 1, 0) <= 0) return false;
#endif
    char byte = 0;
    return recv(sock, &byte, 1, MSG_PEEK) <= 0;
}

}  // namespace

std::unique_ptr<httplib::Server> make_server(const Application& app, const std::optional<CertificatePair>& tls) {
    platform::ignore_broken_pipes();
    std::unique_ptr<httplib::Server> server;
    if (tls) {
        const std::string cert = path_to_utf8(tls->cert);
        const std::string key = path_to_utf8(tls->key);
        auto secure = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!secure->is_valid()) throw std::runtime_error("certificat ou clé illisible (" + cert + ", " + key + ")");
        server = std::move(secure);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    httplib::Server& s = *server;
    // Shared by the task queue and the server's connection reports; lives as long as both.
    auto connections = std::make_shared<ConnectionRegistry>();
    s.new_task_queue = [connections] {
        return new WorkerPool(kWarmWorkers, kMaxWorkers, kWorkerIdleTime,
                              [connections] { connections->shed_oldest_waiting(); });
    };
    s.set_connection_state_handler([connections](socket_t sock, httplib::ConnectionState state) {
        if (state == httplib::ConnectionState::Busy) serving_socket = sock;
        connections->on_state(sock, state);
    });
    s.set_request_head_timeout(kRequestHeadTimeout);
    // Headers and body otherwise leave in two writes held back by Nagle's algorithm.
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(MAX_REQUEST_BODY);
    s.set_socket_options([](auto sock) { platform::set_listen_socket_options(static_cast<std::uintptr_t>(sock)); });

    // Every method and path reaches the frame's own route table once the body
    // is read: no pattern matching in the server.
    s.set_request_handler([&app](httplib::Request& req, httplib::Response& res) {
        // Byte ranges are for static files; a JSON answer is always whole.
        if (!req.path.starts_with("/static/") || !ranges_acceptable(req.ranges)) req.ranges.clear();
        // The request's logos share one decoding allowance, and stop once the client has gone.
        const socket_t sock = serving_socket;
        const LogoBudgetScope logo_budget(REQUEST_LOGO_UNITS, [sock] { return peer_has_left(sock); });
        dispatch_request(app, req, res);
        if (req.body.size() >= kLargeBody) return_freed_memory();
    });
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        switch (res.status) {
            case 413:
                send_json_error(res, 413, "Requête trop volumineuse (10 Mo au maximum)");
                return httplib::Server::HandlerResponse::Handled;
            case 414:
                send_json_error(res, 414, "Adresse de la requête trop longue");
                return httplib::Server::HandlerResponse::Handled;
            case 431:
                send_json_error(res, 431, "En-têtes de la requête trop volumineux");
                return httplib::Server::HandlerResponse::Handled;
            default: return httplib::Server::HandlerResponse::Unhandled;
        }
    }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr failure) {
        std::string text = "erreur inconnue";
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        res.headers.clear();
        send_json_error(res, 500, text);
    });
    // Every answer, the server's own included, gets the private-network and CORS headers.
    s.set_post_routing_handler(
        [&app](const httplib::Request& req, httplib::Response& res) { finish_answer(app, req, res); });
    return server;
}

void serve(const Application& app, const std::string& host, int port, const std::optional<CertificatePair>& tls,
           const std::function<void()>& listening) {
    auto server = make_server(app, tls);
    if (!server->bind_to_port(host, port)) {
        const std::string why = platform::last_socket_error();
        throw std::runtime_error("impossible d'écouter sur " + host + ":" + std::to_string(port) +
                                 (why.empty() ? "" : " (" + why + ")"));
    }
    logger().info(std::string("Serveur à l'écoute sur ") + (tls ? "https://" : "http://") + host + ":" +
                  std::to_string(port));
    if (listening) listening();
    if (!server->listen_after_bind())
        throw std::runtime_error("le serveur sur " + host + ":" + std::to_string(port) + " s'est arrêté");
}

}  // namespace vellora
