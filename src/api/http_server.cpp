#include "api/http_server.h"

#include <httplib.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "api/app.h"
#include "api/connection_registry.h"
#include "api/json_io.h"
#include "api/worker_pool.h"
#include "platform/service_host.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora {

namespace {

// A few warm workers; the rest come and go with the load.
constexpr std::size_t kWarmWorkers = 2;
constexpr std::size_t kMaxWorkers = 512;
constexpr std::chrono::seconds kWorkerIdleTime{30};
// A real client sends its request line and headers at once; a slow one is cut off.
constexpr std::chrono::seconds kRequestHeadTimeout{5};

}  // namespace

std::unique_ptr<httplib::Server> make_server(const Application& app, const std::optional<CertificatePair>& tls) {
    platform::ignore_broken_pipes();
    std::unique_ptr<httplib::Server> server;
    if (tls) {
        const std::string cert = path_to_utf8(tls->cert);
        const std::string key = path_to_utf8(tls->key);
        auto secure = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!secure->is_valid())
            throw std::runtime_error("certificat ou clé illisible (" + cert + ", " + key + ")");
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
    s.set_connection_state_handler(
        [connections](socket_t sock, httplib::ConnectionState state) { connections->on_state(sock, state); });
    s.set_request_head_timeout(kRequestHeadTimeout);
    // Headers and body otherwise leave in two writes held back by Nagle's algorithm.
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(MAX_REQUEST_BODY);
    s.set_socket_options([](auto sock) {
        platform::set_listen_socket_options(static_cast<std::uintptr_t>(sock));
    });

    // Every method and path reaches the frame's own route table once the body
    // is read: no pattern matching in the server.
    s.set_request_handler([&app](httplib::Request& req, httplib::Response& res) {
        // Byte ranges are for static files; a JSON answer is always whole.
        if (!req.path.starts_with("/static/")) req.ranges.clear();
        dispatch_request(app, req, res);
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
            default:
                return httplib::Server::HandlerResponse::Unhandled;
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
    s.set_post_routing_handler([&app](const httplib::Request& req, httplib::Response& res) {
        finish_answer(app, req, res);
    });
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
