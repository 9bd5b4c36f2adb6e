#include "api/http/application.h"

#include <httplib.h>

#include <exception>

#include "api/http/api_key.h"
#include "api/http/cross_origin.h"
#include "api/http/fetch_metadata.h"
#include "api/http/host_check.h"
#include "api/http/json_io.h"
#include "utils/log.h"

namespace vellora {

void add_route(Application& app, std::string method, std::string pattern, RouteHandler handler) {
    app.routes.push_back(make_route(std::move(method), std::move(pattern), std::move(handler)));
}

namespace {

// A CORS preflight only asks; it never reaches a route with side effects.
bool is_cors_preflight(const httplib::Request& req) {
    return req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method");
}

bool fetch_allowed(const Application& app, const httplib::Request& req) {
    if (is_cors_preflight(req)) return true;
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    const std::string mode = req.get_header_value("Sec-Fetch-Mode");
    const std::string dest = req.get_header_value("Sec-Fetch-Dest");
    return fetch_metadata_allows(req.method, req.path, {site, mode, dest}, _origin_allowed(app, request_origin(req)));
}

}  // namespace

void dispatch_request(const Application& app, const httplib::Request& req, httplib::Response& res) {
    if (req.path.size() > MAX_REQUEST_PATH) return send_json_error(res, 414, "Adresse de la requête trop longue");
    if (!host_header_allowed(req.get_header_value("Host"), app.machine_name))
        return send_json_error(res, 421, "Nom d'hôte non autorisé");
    if (handle_pna_preflight(app, req, res)) return;
    if (!fetch_allowed(app, req)) return send_json_error(res, 403, "Requête intersite refusée");
    const PathMatch match = match_path(app.routes, req.path);
    static const Json no_settings = Json::object();
    if (check_api_key(req, match, app.settings ? *app.settings : no_settings, res)) return;
    if (!match.found()) return send_plain(res, 404, "Not Found");
    if (req.method == "OPTIONS") {
        res.status = 200;
        res.set_header("Allow", match.allowed_methods());
        return;
    }
    const int i = match.index_for(req.method);
    if (i < 0) {
        res.set_header("Allow", match.allowed_methods());
        return send_plain(res, 405, "Method Not Allowed");
    }
    const auto index = static_cast<std::size_t>(i);
    try {
        match.routes[index]->handler(req, res, match.params[index]);
    } catch (const std::exception& e) {
        // Routes answer their own failures; this only catches a route's slip.
        logger().error("Erreur non gérée sur " + req.method + " " + req.path + ": " + e.what());
        res.headers.clear();
        send_json_error(res, 500, e.what());
    }
}

void finish_answer(const Application& app, const httplib::Request& req, httplib::Response& res) {
    add_pna_header(app, req, res);
    add_cors_headers(app, req, res);
}

}  // namespace vellora
