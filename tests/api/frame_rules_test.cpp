// The frame's rules that need no server: origins, the key comparison, JSON
// bodies, the Host check and the Fetch Metadata policy.
#include <gtest/gtest.h>
#include <httplib.h>

#include "api/build_constants.h"
#include "api/http/api_key.h"
#include "api/http/cross_origin.h"
#include "api/http/fetch_metadata.h"
#include "api/http/host_check.h"
#include "api/http/json_io.h"
#include "base/json.h"

namespace vellora {
namespace {

// One row: an Origin value as a browser would send it, and whether the list built in the test
// below must accept it.
struct OriginCase {
    std::string origin;
    bool allowed;
};

class OriginAllowed : public ::testing::TestWithParam<OriginCase> {};

// Held as a std::string so the rows below can join it to literals with +. The accepted and refused
// subdomain rows then follow whatever domain the build was configured with.
const std::string kDomain(PLATFORM_WEB_DOMAIN);

TEST_P(OriginAllowed, FollowsTheList) {
    Application app;
    app.allowed_origins =
        build_allowed_origins(Json::array({"https://*.example.test", "http://localhost:5173", 42, "http://pos.local"}));
    EXPECT_EQ(_origin_allowed(app, GetParam().origin), GetParam().allowed) << GetParam().origin;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OriginAllowed,
    ::testing::Values(OriginCase{"http://localhost:5173", true}, OriginCase{"http://127.0.0.1:5173", true},
                      OriginCase{"http://localhost:8000", true}, OriginCase{"http://127.0.0.1:8000", true},
                      OriginCase{"http://localhost:5174", false}, OriginCase{"https://localhost:5173", false},
                      OriginCase{"https://app." + kDomain, true}, OriginCase{"https://a.b." + kDomain, true},
                      OriginCase{"https://" + kDomain, true}, OriginCase{"http://app." + kDomain, false},
                      OriginCase{"https://." + kDomain, false}, OriginCase{"https://app." + kDomain + ":8443", false},
                      OriginCase{"https://app." + kDomain + ".evil.test", false},
                      OriginCase{"https://app." + kDomain + "x", false}, OriginCase{"https://evil" + kDomain, false},
                      OriginCase{"https://" + kDomain + ":443", false},
                      // A configured entry is never a pattern.
                      OriginCase{"https://*.example.test", true}, OriginCase{"https://shop.example.test", false},
                      OriginCase{"http://pos.local", true}, OriginCase{"", false}, OriginCase{"null", false}));

// Six rules are built in. The localhost entry repeats one of them and is dropped, so 6 + 1 = 7 and
// the new entry lands last, at index 6. Adding or removing a built-in rule means changing these
// three numbers.
TEST(AllowedOrigins, ConfiguredCopiesOfFixedEntriesAreNotRepeated) {
    const auto rules = build_allowed_origins(Json::array({"http://localhost:8000", "http://pos.local"}));
    ASSERT_EQ(rules.size(), 7u);
    EXPECT_EQ(rules[6].text, "http://pos.local");
    EXPECT_EQ(build_allowed_origins(Json("http://pos.local")).size(), 6u);  // not a list: ignored
}

// A shorter key, a longer key, another letter case and an empty key must all fail, so neither a
// comparison over the shorter length nor one that ignores case would pass.
TEST(ApiKey, ComparisonIsExact) {
    EXPECT_TRUE(_keys_equal("s3cret", "s3cret"));
    EXPECT_FALSE(_keys_equal("s3cre", "s3cret"));
    EXPECT_FALSE(_keys_equal("s3crett", "s3cret"));
    EXPECT_FALSE(_keys_equal("S3cret", "s3cret"));
    EXPECT_FALSE(_keys_equal("", "s3cret"));
    // The explicit length 7 keeps the trailing NUL in the string. A comparison that stops at the
    // first NUL, as strcmp does, would see two equal keys here.
    EXPECT_FALSE(_keys_equal(std::string("s3cret\0", 7), "s3cret"));
}

// One row of the body table. An empty content_type means that the header is not sent at all, which
// differs from sending it with an empty value.
struct BodyCase {
    const char* content_type;
    const char* body;
    int status;  // 0: the body is read; 400: the no-data answer; -1: throws
};

class JsonBody : public ::testing::TestWithParam<BodyCase> {};

// Three outcomes are told apart: a parsed value, an empty optional with the 400 answer already
// written to res, and a parse exception left for the caller to handle.
TEST_P(JsonBody, ReadOnlyWhenSentAsJson) {
    const BodyCase& c = GetParam();
    httplib::Request req;
    if (*c.content_type) req.headers.emplace("Content-Type", c.content_type);
    req.body = c.body;
    httplib::Response res;
    // Malformed text sent as JSON throws instead of returning, so there is no optional to inspect
    // and the row ends here.
    if (c.status < 0) {
        EXPECT_THROW(read_json_body(req, res, "Aucune donnée reçue"), Json::parse_error);
        return;
    }
    const auto body = read_json_body(req, res, "Aucune donnée reçue");
    if (c.status == 0) {
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(*body, Json::parse(c.body));
    } else {
        EXPECT_FALSE(body.has_value());
        EXPECT_EQ(res.status, 400);
        EXPECT_EQ(res.get_header_value("Content-Type"), "application/json");
        // Comparing the whole object, not just its fields, also fails if an extra member slips
        // into the answer.
        EXPECT_EQ(Json::parse(res.body), (Json{{"status", "error"}, {"message", "Aucune donnée reçue"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonBody,
    ::testing::Values(BodyCase{"application/json", R"({"type":"raw"})", 0},
                      BodyCase{"Application/JSON; charset=utf-8", R"({"a":1})", 0},
                      BodyCase{"application/vnd.orvanta+json", R"([1])", 0},
                      // What a cross-site form can send is never read.
                      BodyCase{"text/plain", R"({"type":"raw"})", 400},
                      BodyCase{"application/x-www-form-urlencoded", R"({"type":"raw"})", 400},
                      BodyCase{"multipart/form-data; boundary=x", R"({"type":"raw"})", 400},
                      BodyCase{"", R"({"type":"raw"})", 400}, BodyCase{"application/json", "null", 400},
                      BodyCase{"application/json", "{}", 400}, BodyCase{"application/json", "[]", 400},
                      BodyCase{"application/json", R"("")", 400}, BodyCase{"application/json", "{not json", -1},
                      BodyCase{"application/json", "", -1}));

TEST(JsonNesting, CountsBracketsOutsideStringsOnly) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool exceeds;
    };
    const std::string deep(65, '[');
    for (const Case& c : {
             Case{"[[]]", 2, false}, Case{"[[]]", 1, true}, Case{R"({"a": [{"b": 1}], "c": [[2]]})", 3, false},
             Case{R"({"a": [{"b": [1]}]})", 3, true}, Case{R"(["[[[[", "{{{{"])", 1, false},
             Case{R"(["\"[[[", "\\", [[1]]])", 3, false}, Case{R"(["\"[[[", "\\", [[1]]])", 2, true},
             Case{std::string(64, '[') + std::string(64, ']'), 64, false},
             Case{deep, 64, true},  // refused before the text ends
         }) {
        EXPECT_EQ(json_nesting_exceeds(c.text, c.limit), c.exceeds) << c.text << " / " << c.limit;
    }
}

TEST(JsonNesting, DeepBodyGetsA400BeforeParsing) {
    httplib::Request req;
    req.headers.emplace("Content-Type", "application/json");
    // Not even valid JSON past the bound: it is never parsed.
    req.body = R"({"type": )" + std::string(100'000, '[');
    httplib::Response res;
    EXPECT_FALSE(read_json_body(req, res, "Aucune donnée reçue").has_value());
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(Json::parse(res.body),
              (Json{{"status", "error"}, {"message", "JSON trop imbriqué (64 niveaux au maximum)"}}));
}

TEST(HostHeader, NamesOnlyThisMachineOrAnAddress) {
    // Only this exact name under the loopback host name is accepted: the bare loopback name and
    // "x" put in front of this one are both refused below.
    const std::string printer = "printer." + std::string(LOOPBACK_HOST_NAME);
    struct Case {
        std::string host;
        bool allowed;
    };
    for (const Case& c : {
             Case{"", true},
             Case{"127.0.0.1", true},
             Case{"127.0.0.1:5789", true},
             Case{"10.0.0.5:80", true},
             Case{"[::1]", true},
             Case{"[::1]:5789", true},
             Case{"[fe80::1%eth0]:5789", true},
             Case{"[::ffff:192.168.0.2]", true},
             Case{"localhost", true},
             Case{"LOCALHOST:5789", true},
             Case{"localhost.", true},
             Case{"caisse.localhost:5789", true},
             Case{printer + ":5789", true},
             Case{"Caisse-1", true},
             Case{"caisse-1.:5789", true},
             Case{"evil.example", false},
             Case{"evil.example:5789", false},
             Case{"localhost.evil.example", false},
             Case{"notlocalhost", false},
             Case{"x" + printer, false},
             Case{std::string(LOOPBACK_HOST_NAME), false},
             Case{"caisse-1.evil.example", false},
             Case{"127.0.0.1.evil.example", false},
             Case{"256.0.0.1", false},
             Case{"1.2.3", false},
             Case{"127.0.0.1:port", false},
             Case{"127.0.0.1:123456", false},
             Case{"[::1", false},
             Case{"[::1]x", false},
             Case{"[evil.example]", false},
             Case{":5789", false},
         }) {
        EXPECT_EQ(host_header_allowed(c.host, "caisse-1"), c.allowed) << c.host;
    }
    // A machine whose name cannot be read accepts no bare name but the fixed ones.
    EXPECT_FALSE(host_header_allowed("caisse-1", ""));
    EXPECT_TRUE(host_header_allowed("localhost", ""));
}

// Empty metadata passes, as do same-origin and none. Other site values, even unknown ones, need an
// allowed origin or one of the narrow exceptions. For example, a cross-site GET of /health passes
// as a document navigation but fails as an iframe or an image.
TEST(FetchMetadata, ResourceIsolationPolicy) {
    struct Case {
        const char* method;
        const char* path;
        // Filled in the order site, mode, dest, matching the Sec-Fetch headers of those names.
        FetchMetadata meta;
        bool origin_allowed;
        bool allowed;
    };
    const char* ticket = "/network/test/10.0.0.5";
    for (const Case& c : {
             Case{"POST", "/print", {"", "", ""}, false, true},  // not a browser
             Case{"POST", "/print", {"same-origin", "cors", "empty"}, false, true},
             Case{"GET", ticket, {"none", "navigate", "document"}, false, true},
             // Another port or subdomain of this host is another site.
             Case{"POST", "/print", {"same-site", "cors", "empty"}, false, false},
             Case{"GET", ticket, {"same-site", "navigate", "document"}, false, false},
             Case{"POST", "/print", {"same-site", "cors", "empty"}, true, true},
             // A navigation from another site reaches the home page and /health only.
             Case{"GET", "/", {"cross-site", "navigate", "document"}, false, true},
             Case{"GET", "/health", {"cross-site", "navigate", "document"}, false, true},
             Case{"GET", ticket, {"cross-site", "navigate", "document"}, false, false},
             Case{"GET", "/bluetooth/test-com/dev/pts/0", {"cross-site", "navigate", "document"}, false, false},
             Case{"POST", "/", {"cross-site", "navigate", "document"}, false, false},
             Case{"GET", "/health", {"cross-site", "navigate", "iframe"}, false, false},
             Case{"GET", "/health", {"cross-site", "no-cors", "image"}, false, false},
             Case{"GET", ticket, {"cross-site", "no-cors", "image"}, true, true},
             Case{"POST", "/print", {"cross-site", "cors", "empty"}, true, true},
             Case{"POST", "/print", {"cross-site", "cors", "empty"}, false, false},
             Case{"GET", "/health", {"unknown-value", "cors", "empty"}, false, false},
             // The client script is loaded by any page, never posted to.
             Case{"GET", "/vellora.js", {"cross-site", "no-cors", "script"}, false, true},
             Case{"POST", "/vellora.js", {"cross-site", "no-cors", "empty"}, false, false},
         }) {
        EXPECT_EQ(fetch_metadata_allows(c.method, c.path, c.meta, c.origin_allowed), c.allowed)
            << c.method << " " << c.path << " " << c.meta.site << " " << c.meta.mode << " " << c.meta.dest << " "
            << c.origin_allowed;
    }
}

// By default the JSON library throws when it serializes a string that is not valid UTF-8, which
// would turn an error answer into a second failure. The bytes ff and fe never occur in UTF-8, so
// they exercise the replacement.
TEST(JsonAnswer, InvalidUtf8IsReplacedNotThrown) {
    httplib::Response res;
    send_json_error(res, 500, std::string("port \xff\xfe"));
    EXPECT_EQ(res.status, 500);
    // Each invalid byte becomes U+FFFD.
    EXPECT_EQ(Json::parse(res.body), (Json{{"status", "error"}, {"message", "port \uFFFD\uFFFD"}}));
}

}  // namespace
}  // namespace vellora
