#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

// Values taken from the path, by the names of the pattern's parameters.
class RouteParams {
public:
    void add(std::string name, std::string value) { values_.emplace_back(std::move(name), std::move(value)); }
    // The parameter's text (percent-decoded), or empty text when the pattern has no such parameter.
    const std::string& text(std::string_view name) const;
    // A whole-number parameter; nothing when it does not fit in 64 bits.
    std::optional<std::int64_t> whole_number(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&, const RouteParams&)>;

// A route pattern is a path whose segments are literal text, "{name:int}"
// (one segment of decimal digits only) or, as the last segment, "{name:path}"
// (the rest of the path, slashes included).
struct RouteSegment {
    enum class Kind { literal, whole_number, rest_of_path } kind;
    std::string text;  // the literal, or the parameter's name
};

// Throws std::invalid_argument for a pattern that cannot be parsed, so a
// mistyped route fails at start rather than never matching.
std::vector<RouteSegment> compile_route_pattern(std::string_view pattern);

// Matches compiled segments against a request path; fills params on success.
bool match_route_segments(const std::vector<RouteSegment>& segments, std::string_view path, RouteParams& params);

// One entry of the route table.
struct Route {
    std::string method;  // "GET" routes also answer HEAD
    std::string pattern;
    std::vector<RouteSegment> segments;  // the compiled pattern
    RouteHandler handler;
};

Route make_route(std::string method, std::string pattern, RouteHandler handler);

// The routes whose pattern matches the path, whatever their method.
struct PathMatch {
    std::vector<const Route*> routes;
    std::vector<RouteParams> params;  // one per route
    bool found() const { return !routes.empty(); }
    // The methods the path takes, in the form of an "Allow" header: each route's
    // method, HEAD after GET, and OPTIONS last.
    std::string allowed_methods() const;
    // The route for the method (HEAD goes to GET), or -1.
    int index_for(std::string_view method) const;
};

PathMatch match_path(const std::vector<Route>& routes, std::string_view path);

}  // namespace vellora
