#pragma once

#include <optional>
#include <string_view>

#include "base/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

// Answers with a JSON object and the JSON content type. Text that is not
// valid UTF-8 (it may come from a path or a body) is replaced, never thrown on.
void send_json(httplib::Response& res, int status, const Json& body);

// A short plain-text answer, as the server's own 404 and 405 are.
void send_plain(httplib::Response& res, int status, std::string_view text);

// {status: "error", message: ...}
void send_json_error(httplib::Response& res, int status, std::string_view message);

// True when the request declares a JSON body: Content-Type application/json
// or application/<anything>+json, parameters allowed.
bool is_json_request(const httplib::Request& req);

// Deepest nesting of lists and objects a request body may have; far above
// any real receipt.
inline constexpr std::size_t MAX_JSON_DEPTH = 64;

// True when the JSON text opens more than max_depth lists or objects inside
// one another (brackets inside strings do not count). Stops at the first
// bracket past the bound.
bool json_nesting_exceeds(std::string_view text, std::size_t max_depth);

// The body of a JSON route. A body not sent as JSON counts as no body, so a
// cross-site form post never reaches a printer: that, a JSON null or an empty
// object, list or text answers 400 {status: "error", message: no_data_message} and
// gives nothing; so does a body nested deeper than MAX_JSON_DEPTH (400, its
// own message). A body sent as JSON that does not parse throws
// Json::parse_error, which the route turns into its own failure answer.
std::optional<Json> read_json_body(const httplib::Request& req, httplib::Response& res,
                                   std::string_view no_data_message);

// Largest request body the server reads; a larger one gets 413.
inline constexpr std::size_t MAX_REQUEST_BODY = 10 * 1024 * 1024;

}  // namespace vellora
