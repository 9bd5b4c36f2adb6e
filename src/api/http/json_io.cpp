#include "api/http/json_io.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/json.h"
#include "base/text_excerpt.h"

namespace vellora {

namespace {

// A failure text holds at most a few quoted values, each cut to MAX_SHOWN_CHARACTERS.
constexpr std::size_t MAX_ERROR_MESSAGE_CHARACTERS = 1000;

}  // namespace

void send_json(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.headers.erase("Content-Type");
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void send_plain(httplib::Response& res, int status, std::string_view text) {
    res.status = status;
    res.headers.erase("Content-Type");
    res.set_content(std::string(text), "text/plain; charset=utf-8");
}

void send_json_error(httplib::Response& res, int status, std::string_view message) {
    // Failure texts may quote request values: an answer never echoes a large one whole.
    send_json(res, status, Json{{"status", "error"}, {"message", excerpt(message, MAX_ERROR_MESSAGE_CHARACTERS)}});
}

bool is_json_request(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.erase(0, 1);
    if (type == "application/json") return true;
    return type.starts_with("application/") && type.ends_with("+json");
}

bool json_nesting_exceeds(std::string_view text, std::size_t max_depth) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > max_depth) return true;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return false;
}

std::optional<Json> read_json_body(const httplib::Request& req, httplib::Response& res,
                                   std::string_view no_data_message) {
    Json body;
    if (is_json_request(req)) {
        // Refused before any tree is built: deep values would overflow the
        // stack of every recursive step that follows (dump, copy, compare).
        if (json_nesting_exceeds(req.body, MAX_JSON_DEPTH)) {
            send_json_error(res, 400, "JSON trop imbriqué (" + std::to_string(MAX_JSON_DEPTH) + " niveaux au maximum)");
            return std::nullopt;
        }
        body = Json::parse(req.body);
    }
    const bool empty = body.is_null() || ((body.is_object() || body.is_array()) && body.empty()) ||
                       (body.is_string() && body.get_ref<const std::string&>().empty());
    if (empty) {
        send_json_error(res, 400, no_data_message);
        return std::nullopt;
    }
    return body;
}

}  // namespace vellora
