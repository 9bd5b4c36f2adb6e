#pragma once

#include <string_view>
#include <vector>

#include "api/http/application.h"
#include "base/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

// The list in its fixed order (four local development origins, then the
// HTTPS origins of PLATFORM_WEB_DOMAIN's subdomains and of the domain
// itself), then each configured text (the setting allowed_origins) that is not
// one of the first four entries. Non-text entries of the setting are skipped.
std::vector<OriginRule> build_allowed_origins(const Json& configured_origins);

bool _origin_allowed(const Application& app, std::string_view origin);

// The request's "Origin" header, or empty text.
std::string request_origin(const httplib::Request& req);

// Before-request hook: answers a private-network preflight from an allowed
// origin (any path) with 204 and its six headers. Returns true when it answered.
bool handle_pna_preflight(const Application& app, const httplib::Request& req, httplib::Response& res);

// After-request hook, then the CORS layer: both run on every answer.
void add_pna_header(const Application& app, const httplib::Request& req, httplib::Response& res);
void add_cors_headers(const Application& app, const httplib::Request& req, httplib::Response& res);

// Sets a header, replacing every earlier value, so it appears once.
void set_single_header(httplib::Response& res, const std::string& name, const std::string& value);

}  // namespace vellora
