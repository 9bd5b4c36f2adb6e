// The comparison server for http_bench.sh: cpp-httplib with Nagle off and its
// defaults otherwise, answering /health with the same JSON as Vellora, built
// by the same function. What Vellora costs beyond it is the frame.
#include <httplib.h>

#include <cstdlib>
#include <iostream>

#include "api/routes/health.h"
#include "utils/config.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bench_http_bare PORT\n";
        return 2;
    }
    vellora::load_config();
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(vellora::health_payload(vellora::config()).dump(), "application/json");
    });
    return server.listen("127.0.0.1", std::atoi(argv[1])) ? 0 : 1;
}
