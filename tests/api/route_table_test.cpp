#include <gtest/gtest.h>

#include <stdexcept>

#include "api/http/route_table.h"

namespace vellora {
namespace {

struct MatchCase {
    const char* pattern;
    const char* path;
    bool matches;
    const char* param;  // name of the parameter to check, or nullptr
    const char* value;
};

class RoutePatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RoutePatternMatch, MatchesAndCaptures) {
    const MatchCase& c = GetParam();
    RouteParams params;
    EXPECT_EQ(match_route_segments(compile_route_pattern(c.pattern), c.path, params), c.matches)
        << c.pattern << " vs " << c.path;
    // Rows that do not match or capture nothing leave param null and have no text to read; a row
    // that sets param must set value too.
    if (c.matches && c.param) {
        EXPECT_EQ(params.text(c.param), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoutePatternMatch,
    ::testing::Values(MatchCase{"/", "/", true, nullptr, nullptr}, MatchCase{"/", "/health", false, nullptr, nullptr},
                      MatchCase{"/health", "/health", true, nullptr, nullptr},
                      MatchCase{"/health", "/health/", false, nullptr, nullptr},
                      MatchCase{"/health", "//health", false, nullptr, nullptr},
                      MatchCase{"/health", "/healthz", false, nullptr, nullptr},
                      MatchCase{"/test-printer/{printer_id:int}", "/test-printer/0", true, "printer_id", "0"},
                      MatchCase{"/test-printer/{printer_id:int}", "/test-printer/007", true, "printer_id", "007"},
                      MatchCase{"/test-printer/{printer_id:int}", "/test-printer/-1", false, nullptr, nullptr},
                      MatchCase{"/test-printer/{printer_id:int}", "/test-printer/+1", false, nullptr, nullptr},
                      MatchCase{"/test-printer/{printer_id:int}", "/test-printer/1a", false, nullptr, nullptr},
                      MatchCase{"/test-printer/{printer_id:int}", "/test-printer/", false, nullptr, nullptr},
                      MatchCase{"/test-printer/{printer_id:int}", "/test-printer/1/2", false, nullptr, nullptr},
                      MatchCase{"/network/test/{ip:path}", "/network/test/192.168.1.5", true, "ip", "192.168.1.5"},
                      MatchCase{"/bluetooth/test-com/{port:path}", "/bluetooth/test-com/dev/ttyUSB0", true, "port",
                                "dev/ttyUSB0"},
                      MatchCase{"/bluetooth/test-com/{port:path}", "/bluetooth/test-com/a/", true, "port", "a/"},
                      MatchCase{"/bluetooth/test-com/{port:path}", "/bluetooth/test-com/", false, nullptr, nullptr},
                      MatchCase{"/bluetooth/test-com/{port:path}", "/bluetooth/test-com", false, nullptr, nullptr}));

TEST(RouteParams, WholeNumberBeyond64BitsIsNothing) {
    RouteParams p;
    // About 10^20, while even unsigned 64 bits stop near 1.8 x 10^19: the result must be empty,
    // not wrapped or clamped.
    p.add("id", "99999999999999999999");
    p.add("small", "42");
    EXPECT_FALSE(p.whole_number("id").has_value());
    EXPECT_EQ(p.whole_number("small"), 42);
    EXPECT_EQ(p.text("missing"), "");
}

TEST(RoutePattern, MalformedPatternsAreRefusedAtRegistration) {
    // In order: empty, no leading slash, unknown type, no name, a path parameter that is not last,
    // no type.
    for (const char* bad : {"", "health", "/a/{id:float}", "/a/{:int}", "/a/{rest:path}/b", "/a/{id}"}) {
        EXPECT_THROW(compile_route_pattern(bad), std::invalid_argument) << bad;
    }
}

TEST(PathMatch, AllowListAndMethodChoice) {
    const RouteHandler none = [](const auto&, auto&, const auto&) {};
    const std::vector<Route> routes = {make_route("GET", "/x", none), make_route("POST", "/x", none),
                                       make_route("POST", "/y", none)};
    const PathMatch x = match_path(routes, "/x");
    // HEAD is listed because GET is, and resolves to GET's index 0; /y has only POST, so its list
    // has no HEAD.
    EXPECT_EQ(x.allowed_methods(), "GET, HEAD, POST, OPTIONS");
    EXPECT_EQ(x.index_for("HEAD"), 0);
    EXPECT_EQ(x.index_for("POST"), 1);
    EXPECT_EQ(x.index_for("PUT"), -1);
    EXPECT_EQ(match_path(routes, "/y").allowed_methods(), "POST, OPTIONS");
    EXPECT_FALSE(match_path(routes, "/z").found());
}

}  // namespace
}  // namespace vellora
