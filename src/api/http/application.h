#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "api/http/route_table.h"
#include "base/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

// One entry of the allowed-origin list.
struct OriginRule {
    enum class Kind {
        exact,            // the Origin value equals the text
        https_subdomain,  // "https://" + one or more characters + "." + the text
        https_domain,     // "https://" + the text
    } kind;
    std::string text;
};

// The HTTP application: the allowed origins, the route table and the static
// folder, fixed once built. Request threads only read it.
struct Application {
    std::vector<OriginRule> allowed_origins;
    std::vector<Route> routes;
    std::filesystem::path static_dir;  // also the folder of the home page
    std::string machine_name;          // accepted as Host, with localhost and IP literals
    // The settings whose api_key each request is checked against, as they
    // stand then; none (an application not made by create_app) asks no key.
    const Json* settings = nullptr;
};

// Longest request path the frame routes; a longer one gets 414.
inline constexpr std::size_t MAX_REQUEST_PATH = 2048;

// Adds a route; throws std::invalid_argument for a malformed pattern.
void add_route(Application& app, std::string method, std::string pattern, RouteHandler handler);

// The pipeline up to the route: the path length (414), the Host (421), the
// private-network preflight, Fetch Metadata (403), the API key, then the
// route table (404, 405 and the automatic OPTIONS answer) and the route. A
// route that throws gets a 500 JSON answer.
void dispatch_request(const Application& app, const httplib::Request& req, httplib::Response& res);

// Runs on every answer, the server's own error answers included:
// add_pna_header, then the CORS layer.
void finish_answer(const Application& app, const httplib::Request& req, httplib::Response& res);

}  // namespace vellora
