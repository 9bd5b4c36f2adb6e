#include "api/http/cross_origin.h"

#include <httplib.h>

#include <array>

#include "api/build_constants.h"
#include "base/json.h"

namespace vellora {

namespace {

// Entries 1 to 4 of the allowed-origin list; entries 5 and 6 are the HTTPS
// origins of PLATFORM_WEB_DOMAIN's subdomains and of the domain itself.
constexpr std::array<std::string_view, 4> FIXED_ORIGINS = {
    "http://localhost:5173",
    "http://127.0.0.1:5173",
    "http://localhost:8000",
    "http://127.0.0.1:8000",
};

}  // namespace

std::vector<OriginRule> build_allowed_origins(const Json& configured_origins) {
    std::vector<OriginRule> rules;
    for (std::string_view fixed : FIXED_ORIGINS) rules.push_back({OriginRule::Kind::exact, std::string(fixed)});
    rules.push_back({OriginRule::Kind::https_subdomain, std::string(PLATFORM_WEB_DOMAIN)});
    rules.push_back({OriginRule::Kind::https_domain, std::string(PLATFORM_WEB_DOMAIN)});
    if (!configured_origins.is_array()) return rules;
    for (const Json& entry : configured_origins) {
        if (!entry.is_string()) continue;
        const auto& text = entry.get_ref<const std::string&>();
        bool fixed = false;
        for (std::string_view f : FIXED_ORIGINS) fixed = fixed || text == f;
        if (!fixed) rules.push_back({OriginRule::Kind::exact, text});
    }
    return rules;
}

namespace {

constexpr std::string_view kHttps = "https://";

bool matches(const OriginRule& rule, std::string_view origin) {
    switch (rule.kind) {
        case OriginRule::Kind::exact: return origin == rule.text;
        case OriginRule::Kind::https_domain:
            return origin.size() == kHttps.size() + rule.text.size() && origin.starts_with(kHttps) &&
                   origin.ends_with(rule.text);
        case OriginRule::Kind::https_subdomain: {
            // "https://", at least one character, ".", the domain, and nothing after it.
            if (origin.size() < kHttps.size() + 2 + rule.text.size()) return false;
            if (!origin.starts_with(kHttps) || !origin.ends_with(rule.text)) return false;
            return origin[origin.size() - rule.text.size() - 1] == '.';
        }
    }
    return false;
}

const std::string kAllowOrigin = "Access-Control-Allow-Origin";
const std::string kAllowCredentials = "Access-Control-Allow-Credentials";
const std::string kAllowPrivateNetwork = "Access-Control-Allow-Private-Network";

}  // namespace

bool _origin_allowed(const Application& app, std::string_view origin) {
    for (const OriginRule& rule : app.allowed_origins)
        if (matches(rule, origin)) return true;
    return false;
}

std::string request_origin(const httplib::Request& req) { return req.get_header_value("Origin"); }

void set_single_header(httplib::Response& res, const std::string& name, const std::string& value) {
    res.headers.erase(name);
    res.headers.emplace(name, value);
}

bool handle_pna_preflight(const Application& app, const httplib::Request& req, httplib::Response& res) {
    if (req.method != "OPTIONS") return false;
    const std::string origin = request_origin(req);
    if (!_origin_allowed(app, origin)) return false;
    if (req.get_header_value("Access-Control-Request-Private-Network").empty()) return false;
    res.status = 204;
    res.body.clear();
    set_single_header(res, kAllowOrigin, origin);
    set_single_header(res, kAllowPrivateNetwork, "true");
    set_single_header(res, kAllowCredentials, "true");
    set_single_header(res, "Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
    set_single_header(res, "Access-Control-Allow-Headers",
                      "Content-Type, X-API-Key, Authorization, Accept, Access-Control-Request-Private-Network");
    set_single_header(res, "Access-Control-Max-Age", "3600");
    // The answer names the origin, so a cache must not give it to another one.
    set_single_header(res, "Vary", "Origin");
    return true;
}

void add_pna_header(const Application& app, const httplib::Request& req, httplib::Response& res) {
    if (!_origin_allowed(app, request_origin(req))) return;
    set_single_header(res, kAllowPrivateNetwork, "true");
    set_single_header(res, kAllowCredentials, "true");
}

void add_cors_headers(const Application& app, const httplib::Request& req, httplib::Response& res) {
    const std::string origin = request_origin(req);
    if (!_origin_allowed(app, origin) || res.has_header(kAllowOrigin)) return;
    set_single_header(res, kAllowOrigin, origin);
    set_single_header(res, kAllowCredentials, "true");
    // Caches must keep one answer per origin.
    const std::string vary = res.get_header_value("Vary");
    if (vary.empty()) {
        set_single_header(res, "Vary", "Origin");
    } else if (vary.find("Origin") == std::string::npos) {
        set_single_header(res, "Vary", vary + ", Origin");
    }
    // An ordinary preflight: allow the route's methods and the headers asked for.
    if (req.method == "OPTIONS" && req.has_header("Access-Control-Request-Method")) {
        if (res.has_header("Allow"))
            set_single_header(res, "Access-Control-Allow-Methods", res.get_header_value("Allow"));
        const std::string asked = req.get_header_value("Access-Control-Request-Headers");
        if (!asked.empty()) set_single_header(res, "Access-Control-Allow-Headers", asked);
    }
}

}  // namespace vellora
