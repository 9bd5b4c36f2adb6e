#include "api/http/route_table.h"

#include <charconv>
#include <stdexcept>

namespace vellora {

namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

const std::string& RouteParams::text(std::string_view name) const {
    static const std::string empty;
    for (const auto& [n, v] : values_)
        if (n == name) return v;
    return empty;
}

std::optional<std::int64_t> RouteParams::whole_number(std::string_view name) const {
    const std::string& t = text(name);
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
    return value;
}

std::vector<RouteSegment> compile_route_pattern(std::string_view pattern) {
    if (pattern.empty() || pattern.front() != '/') throw std::invalid_argument("route pattern must start with '/'");
    std::vector<RouteSegment> segments;
    if (pattern == "/") return segments;
    std::size_t pos = 1;
    while (true) {
        const std::size_t end = pattern.find('/', pos);
        const std::string_view part = pattern.substr(pos, end == std::string_view::npos ? end : end - pos);
        if (part.size() > 2 && part.front() == '{' && part.back() == '}') {
            const std::string_view inner = part.substr(1, part.size() - 2);
            const std::size_t colon = inner.find(':');
            if (colon == std::string_view::npos || colon == 0)
                throw std::invalid_argument("route parameter needs a name and a type: " + std::string(part));
            const std::string_view type = inner.substr(colon + 1);
            RouteSegment::Kind kind;
            if (type == "int") {
                kind = RouteSegment::Kind::whole_number;
            } else if (type == "path") {
                kind = RouteSegment::Kind::rest_of_path;
                if (end != std::string_view::npos)
                    throw std::invalid_argument("a path parameter must be the last segment");
            } else {
                throw std::invalid_argument("unknown route parameter type: " + std::string(type));
            }
            segments.push_back({kind, std::string(inner.substr(0, colon))});
        } else {
            segments.push_back({RouteSegment::Kind::literal, std::string(part)});
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return segments;
}

bool match_route_segments(const std::vector<RouteSegment>& segments, std::string_view path, RouteParams& params) {
    if (path.empty() || path.front() != '/') return false;
    if (segments.empty()) return path == "/";
    RouteParams found;
    std::size_t pos = 1;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const RouteSegment& seg = segments[i];
        if (pos > path.size()) return false;
        if (seg.kind == RouteSegment::Kind::rest_of_path) {
            const std::string_view rest = path.substr(pos);
            if (rest.empty()) return false;
            found.add(seg.text, std::string(rest));
            params = std::move(found);
            return true;
        }
        const std::size_t end = path.find('/', pos);
        const std::string_view part = path.substr(pos, end == std::string_view::npos ? end : end - pos);
        const bool last = i + 1 == segments.size();
        if (last != (end == std::string_view::npos)) return false;
        if (seg.kind == RouteSegment::Kind::literal) {
            if (part != seg.text) return false;
        } else {
            if (!all_digits(part)) return false;
            found.add(seg.text, std::string(part));
        }
        pos = end == std::string_view::npos ? path.size() : end + 1;
    }
    params = std::move(found);
    return true;
}

Route make_route(std::string method, std::string pattern, RouteHandler handler) {
    Route r;
    r.segments = compile_route_pattern(pattern);
    r.method = std::move(method);
    r.pattern = std::move(pattern);
    r.handler = std::move(handler);
    return r;
}

std::string PathMatch::allowed_methods() const {
    std::vector<std::string_view> methods;
    auto add = [&](std::string_view m) {
        for (const auto& known : methods)
            if (known == m) return;
        methods.push_back(m);
    };
    for (const Route* r : routes) {
        add(r->method);
        if (r->method == "GET") add("HEAD");
    }
    add("OPTIONS");
    std::string out;
    for (const auto& m : methods) {
        if (!out.empty()) out += ", ";
        out += m;
    }
    return out;
}

int PathMatch::index_for(std::string_view method) const {
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    for (std::size_t i = 0; i < routes.size(); ++i)
        if (routes[i]->method == wanted) return static_cast<int>(i);
    return -1;
}

PathMatch match_path(const std::vector<Route>& routes, std::string_view path) {
    PathMatch m;
    for (const Route& r : routes) {
        RouteParams params;
        if (match_route_segments(r.segments, path, params)) {
            m.routes.push_back(&r);
            m.params.push_back(std::move(params));
        }
    }
    return m;
}

}  // namespace vellora
