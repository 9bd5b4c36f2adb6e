#include "api/json_io.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace vellora {

void send_json(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    // httplib keeps headers in a multimap, so a type set earlier is removed first to leave a
    // single Content-Type.
    res.headers.erase("Content-Type");
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void send_plain(httplib::Response& res, int status, std::string_view text) {
    res.status = status;
    res.headers.erase("Content-Type");
    res.set_content(std::string(text), "text/plain; charset=utf-8");
}

void send_json_error(httplib::Response& res, int status, std::string_view message) {
    send_json(res, status, Json{{"status", "error"}, {"message", message}});
}

bool is_json_request(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    // Parameters go before the comparison: "Application/JSON ; charset=utf-8" is cut to
    // "Application/JSON ", then lowered and trimmed. Without a ';' the whole value stays.
    type = type.substr(0, type.find(';'));
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.erase(0, 1);
    if (type == "application/json") return true;
    return type.starts_with("application/") && type.ends_with("+json");
}

std::optional<Json> read_json_body(const httplib::Request& req, httplib::Response& res,
                                   std::string_view no_data_message) {
    Json body;
    if (is_json_request(req)) body = Json::parse(req.body);
    const bool empty = body.is_null() || ((body.is_object() || body.is_array()) && body.empty()) ||
                       (body.is_string() && body.get_ref<const std::string&>().empty());
    if (empty) {
        send_json_error(res, 400, no_data_message);
        return std::nullopt;
    }
    return body;
}

}  // namespace vellora
