#include "api/http/api_key.h"

#include <httplib.h>

#include "api/http/json_io.h"
#include "api/http/route_table.h"
#include "utils/config.h"

namespace vellora {

bool _keys_equal(std::string_view given, std::string_view expected) {
    unsigned diff = given.size() == expected.size() ? 0U : 1U;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        diff |= g ^ static_cast<unsigned char>(expected[i]);
    }
    return diff == 0;
}

namespace {

bool exempt(const httplib::Request& req, const PathMatch& match) {
    const int i = req.method == "OPTIONS" ? (match.found() ? 0 : -1) : match.index_for(req.method);
    if (i < 0) return false;
    const std::string& pattern = match.routes[static_cast<std::size_t>(i)]->pattern;
    // The client script is public and fixed, and a <script> tag cannot send a key.
    return pattern == "/" || pattern == "/health" || pattern == "/vellora.js";
}

}  // namespace

bool check_api_key(const httplib::Request& req, const PathMatch& match, const Json& settings, httplib::Response& res) {
    const std::string key = setting_text(settings, "api_key", "");
    if (key.empty()) return false;
    if (exempt(req, match)) return false;
    if (_keys_equal(req.get_header_value("X-API-Key"), key)) return false;
    send_json(res, 401, Json{{"status", "error"}, {"message", "Clé API invalide ou manquante"}});
    return true;
}

}  // namespace vellora
