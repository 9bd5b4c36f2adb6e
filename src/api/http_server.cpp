#include "api/http_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "api/app.h"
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
    s.new_task_queue = [] { return new WorkerPool(kWarmWorkers, kMaxWorkers, kWorkerIdleTime); };
    // Headers and body otherwise leave in two writes held back by Nagle's algorithm.
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(MAX_REQUEST_BODY);
    s.set_socket_options([](auto sock) {
        platform::set_listen_socket_options(static_cast<std::uintptr_t>(sock));
    });

    // The frame runs its own route table, so every method reaches one handler
    // once the server has read the body.
    const httplib::Server::Handler handler = [&app](const httplib::Request& req, httplib::Response& res) {
        dispatch_request(app, req, res);
    };
    s.Get(".*", handler);
    s.Post(".*", handler);
    s.Put(".*", handler);
    s.Patch(".*", handler);
    s.Delete(".*", handler);
    s.Options(".*", handler);
    // Methods the server parses but routes nowhere (TRACE, CONNECT) carry no body.
    s.set_pre_routing_handler([&app](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "TRACE" || req.method == "CONNECT") {
            dispatch_request(app, req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 413) {
            send_json_error(res, 413, "Requête trop volumineuse (10 Mo au maximum)");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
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

void serve(const Application& app, const std::string& host, int port, const std::optional<CertificatePair>& tls) {
    auto server = make_server(app, tls);
    if (!server->bind_to_port(host, port)) {
        const std::string why = platform::last_socket_error();
        throw std::runtime_error("impossible d'écouter sur " + host + ":" + std::to_string(port) +
                                 (why.empty() ? "" : " (" + why + ")"));
    }
    logger().info(std::string("Serveur à l'écoute sur ") + (tls ? "https://" : "http://") + host + ":" +
                  std::to_string(port));
    if (!server->listen_after_bind())
        throw std::runtime_error("le serveur sur " + host + ":" + std::to_string(port) + " s'est arrêté");
}

}  // namespace vellora
