#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "utils/certificate_pair.h"

namespace httplib {
class Server;
}

namespace vellora {

struct Application;

// An HTTP server, or HTTPS with the pair, that serves the application: every
// request through the frame's pipeline, a thread per connection, Nagle off,
// bodies up to MAX_REQUEST_BODY. The application must outlive the server.
// Throws std::runtime_error when the certificate or key cannot be loaded.
std::unique_ptr<httplib::Server> make_server(const Application& app, const std::optional<CertificatePair>& tls);

// Serves on host:port until the server stops. Logs the address it listens on
// and then calls listening (connections are accepted from then on), so that
// a service reports running only when it is. Throws std::runtime_error when
// it cannot set up or bind.
void serve(const Application& app, const std::string& host, int port, const std::optional<CertificatePair>& tls,
           const std::function<void()>& listening = {});

}  // namespace vellora
