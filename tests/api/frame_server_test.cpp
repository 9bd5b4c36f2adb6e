// The frame served over HTTP in this process, with routes a test adds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <set>

#include "api/build_constants.h"
#include "api/http/json_io.h"
#include "api/routes/home_page.h"
#include "base/json.h"
#include "support/http_checks.h"
#include "support/temp_dir.h"
#include "test_server.h"

namespace vellora {
namespace {

using testing::expect_once;
using testing::has_cors_header;
using testing::RawConnection;
using testing::SettingGuard;
using testing::TempDir;
using testing::TestServer;

// Passes the domain rule: https, a non-empty subdomain and no port.
const std::string kAllowed = "https://app." + std::string(PLATFORM_WEB_DOMAIN);
// The rows of the API key table repeat this value as a literal, so change both together.
const std::string kKey = "k-7f3a";

class Frame : public ::testing::Test {
protected:
    Frame() : app_(testing::app_in(dir_.path())) {
        add_route(app_, "GET", "/items/{id:int}",
                  [this](const httplib::Request&, httplib::Response& res, const RouteParams& p) {
                      ++item_calls_;
                      send_json(res, 200, Json{{"id", p.text("id")}});
                  });
        add_route(app_, "POST", "/items", [](const httplib::Request& req, httplib::Response& res, const RouteParams&) {
            send_json(res, 200, Json{{"size", req.body.size()}});
        });
        add_route(app_, "GET", "/sets-cors", [](const httplib::Request&, httplib::Response& res, const RouteParams&) {
            res.set_header("Access-Control-Allow-Credentials", "false");
            res.set_header("Access-Control-Allow-Private-Network", "no");
            send_json(res, 200, Json{{"status", "success"}});
        });
        add_route(app_, "GET", "/throws", [](const httplib::Request&, httplib::Response&, const RouteParams&) {
            throw std::runtime_error("imprimante débranchée");
        });
    }

    // Starts the server on first use, so a test can still add routes or files beforehand. The
    // creation is not locked: when several threads need the server, the first call must come
    // before they start.
    TestServer& server() {
        if (!server_) server_ = std::make_unique<TestServer>(app_);
        return *server_;
    }

    // The order of these members matters. dir_ comes before app_, which is built from its path,
    // and server_ comes last, so it is destroyed first, while the application and the counter its
    // handlers use still exist.
    TempDir dir_;
    Application app_;
    // Atomic because handlers run on the server's threads while the test reads the count from its
    // own.
    std::atomic<int> item_calls_{0};
    std::unique_ptr<TestServer> server_;
};

// Header names, without the server's general ones.
std::set<std::string> header_names(const httplib::Response& res) {
    // A set hides repeated names, so tests that care about duplicates call expect_once as well.
    std::set<std::string> names;
    for (const auto& [k, v] : res.headers)
        if (k != "Content-Length" && k != "Keep-Alive" && k != "Connection") names.insert(k);
    return names;
}

// Carries no API key: browsers do not add a page's custom headers to a preflight, so an answer
// that demanded the key could never succeed.
const httplib::Headers kPnaPreflight = {{"Origin", kAllowed}, {"Access-Control-Request-Private-Network", "true"}};

// The paths cover a route, an open path and one that does not exist; all must get the same answer,
// so it is decided before both the key check and routing.
TEST_F(Frame, PrivateNetworkPreflightComesBeforeTheKeyOnAnyPath) {
    SettingGuard key("api_key", kKey);
    auto client = server().client();
    for (const char* path : {"/print", "/no-such-path", "/health", "/items/1"}) {
        auto res = client.Options(path, kPnaPreflight);
        ASSERT_TRUE(res) << path;
        SCOPED_TRACE(path);
        testing::expect_private_network_preflight_answer(*res, kAllowed);
        // Exactly these, besides the server's general headers; Vary keeps a
        // cache from handing one origin's answer to another.
        EXPECT_EQ(header_names(*res),
                  (std::set<std::string>{"Access-Control-Allow-Origin", "Access-Control-Allow-Private-Network",
                                         "Access-Control-Allow-Credentials", "Access-Control-Allow-Methods",
                                         "Access-Control-Allow-Headers", "Access-Control-Max-Age", "Vary"}));
        expect_once(*res, "Vary", "Origin");
    }
}

// A refused origin loses the special preflight answer, but the request is then handled as a plain
// OPTIONS: 200 with an Allow header when no key is set, 401 when one is. Neither answer may carry
// a CORS header.
TEST_F(Frame, PrivateNetworkPreflightFromARefusedOriginFallsThrough) {
    const std::string domain(PLATFORM_WEB_DOMAIN);
    for (const std::string& origin : {"https://app." + domain + ":8443", "https://app." + domain + ".evil.test"}) {
        const httplib::Headers headers = {{"Origin", origin}, {"Access-Control-Request-Private-Network", "true"}};
        {
            auto res = server().client().Options("/items/1", headers);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200) << origin;
            EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD, OPTIONS");
            EXPECT_FALSE(has_cors_header(*res)) << origin;
        }
        // The server is already running, so the 401 below shows that the key is read at request
        // time, not at startup. The guard ends with the loop body, which is why the next origin
        // can expect 200 without a key again.
        SettingGuard key("api_key", kKey);
        auto res = server().client().Options("/items/1", headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401) << origin;
        EXPECT_FALSE(has_cors_header(*res)) << origin;
    }
}

// A null key sends no header while "" sends an empty one; both must be refused on a guarded path.
struct KeyCase {
    const char* method;
    const char* path;
    const char* key;  // nullptr: no header
    int status;
};

TEST_F(Frame, ApiKeyGuardsEveryPathButHomeAndHealth) {
    SettingGuard key("api_key", kKey);
    const KeyCase cases[] = {
        {"GET", "/health", nullptr, 200},
        {"HEAD", "/health", nullptr, 200},
        {"OPTIONS", "/health", nullptr, 200},
        {"GET", "/", nullptr, 200},
        {"GET", "/items/1", "wrong", 401},
        {"GET", "/items/1", nullptr, 401},
        {"GET", "/items/1", "", 401},
        {"GET", "/items/1", "k-7f3a", 200},
        {"GET", "/no-such-path", nullptr, 401},
        {"GET", "/no-such-path", "k-7f3a", 404},
        {"GET", "/static/index.html", nullptr, 401},
        {"GET", "/static/index.html", "k-7f3a", 200},
        {"OPTIONS", "/items/1", nullptr, 401},
        {"POST", "/health", nullptr, 401},
        {"POST", "/health", "k-7f3a", 405},
        {"GET", "/vellora.js", nullptr, 200},
        {"POST", "/vellora.js", nullptr, 401},
    };
    auto client = server().client();
    for (const KeyCase& c : cases) {
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        if (c.key) req.headers.emplace("X-API-Key", c.key);
        if (std::string(c.method) == "POST") req.headers.emplace("Content-Length", "0");
        auto res = client.send(req);
        ASSERT_TRUE(res) << c.method << " " << c.path;
        EXPECT_EQ(res->status, c.status) << c.method << " " << c.path << " key " << (c.key ? c.key : "(none)");
        if (c.status == 401) {
            EXPECT_EQ(Json::parse(res->body),
                      (Json{{"status", "error"}, {"message", "Clé API invalide ou manquante"}}));
        }
    }
    EXPECT_EQ(item_calls_, 1);
}

// The int parameter matches digits only. "-1", "x" and an empty segment therefore match no route
// and give 404, not a 400 from the handler.
TEST_F(Frame, WithoutAKeyUnknownPathsAndBadNumbersAre404) {
    auto client = server().client();
    for (const char* path : {"/no-such-path", "/items/-1", "/items/x", "/items/"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << path;
    }
}

// Without the private-network header a preflight gets no early answer and meets the key check. The
// refusal still carries the CORS headers, so they must be added to answers that no route produced.
TEST_F(Frame, OrdinaryPreflightNeedsTheKeyAndKeepsCors) {
    SettingGuard key("api_key", kKey);
    auto res = server().client().Options("/items/1", {{"Origin", kAllowed}, {"Access-Control-Request-Method", "GET"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(Json::parse(res->body)["message"], "Clé API invalide ou manquante");
    expect_once(*res, "Access-Control-Allow-Origin", kAllowed);
    expect_once(*res, "Access-Control-Allow-Credentials", "true");
    expect_once(*res, "Access-Control-Allow-Private-Network", "true");
}

// No key is set here, so the preflight gets through. The methods are those registered for the
// path, POST plus OPTIONS, and the allowed header is the one the request asked for.
TEST_F(Frame, OrdinaryPreflightFromAnAllowedOriginIsAnswered) {
    auto res = server().client().Options("/items", {{"Origin", "http://localhost:5173"},
                                                    {"Access-Control-Request-Method", "POST"},
                                                    {"Access-Control-Request-Headers", "content-type"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    expect_once(*res, "Access-Control-Allow-Origin", "http://localhost:5173");
    expect_once(*res, "Access-Control-Allow-Methods", "POST, OPTIONS");
    expect_once(*res, "Access-Control-Allow-Headers", "content-type");
    expect_once(*res, "Vary", "Origin");
}

// Browsers reject an answer with two Access-Control-Allow-Origin values, so presence is not enough
// and each header is counted. The calls take different ways out of the frame: a route, a route
// with its own headers, 404, 405, a thrown exception, HEAD and the size limit.
TEST_F(Frame, EveryAnswerToAnAllowedOriginCarriesEachCorsHeaderOnce) {
    // One byte over the limit, the smallest body that must be refused. The last call below
    // captures it by reference, so it has to outlive the list.
    const std::string big(MAX_REQUEST_BODY + 1, 'x');
    struct Call {
        const char* what;
        std::function<httplib::Result(httplib::Client&, const httplib::Headers&)> send;
        int status;
    };
    std::vector<Call> calls = {
        {"route", [](auto& c, auto& h) { return c.Get("/items/3", h); }, 200},
        {"route that sets its own", [](auto& c, auto& h) { return c.Get("/sets-cors", h); }, 200},
        {"unknown path", [](auto& c, auto& h) { return c.Get("/nope", h); }, 404},
        {"wrong method", [](auto& c, auto& h) { return c.Put("/health", h, "", "text/plain"); }, 405},
        {"route failure", [](auto& c, auto& h) { return c.Get("/throws", h); }, 500},
        {"head", [](auto& c, auto& h) { return c.Head("/health", h); }, 200},
        {"too large", [&](auto& c, auto& h) { return c.Post("/items", h, big, "application/json"); }, 413},
    };
    for (const std::string& origin : {kAllowed, std::string("http://127.0.0.1:8000")}) {
        const httplib::Headers headers = {{"Origin", origin}};
        for (const Call& call : calls) {
            // A new client for each call keeps the refused upload from affecting the connection of
            // a later one.
            auto client = server().client();
            auto res = call.send(client, headers);
            ASSERT_TRUE(res) << call.what;
            SCOPED_TRACE(call.what);
            EXPECT_EQ(res->status, call.status);
            expect_once(*res, "Access-Control-Allow-Origin", origin);
            expect_once(*res, "Access-Control-Allow-Credentials", "true");
            expect_once(*res, "Access-Control-Allow-Private-Network", "true");
            expect_once(*res, "Vary", "Origin");
        }
    }
}

// CORS decides whether a page may read an answer, not whether the request runs, so all three
// requests reach the route and the count is 3. They carry no Sec-Fetch headers, hence the
// isolation policy does not stop them either. The empty row sends no Origin header at all.
TEST_F(Frame, RefusedOriginGetsNoCorsHeaderButTheRouteRuns) {
    for (const char* origin : {"https://evil.test", "null", ""}) {
        httplib::Headers headers;
        if (*origin) headers.emplace("Origin", origin);
        auto res = server().client().Get("/items/5", headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_FALSE(has_cors_header(*res)) << origin;
        EXPECT_FALSE(res->has_header("Vary"));
    }
    EXPECT_EQ(item_calls_, 3);
}

// HEAD and OPTIONS are not registered by the tests' routes; the frame derives them. HEAD gives the
// headers of GET without its body, and HEAD appears in Allow just where GET exists, so /items,
// which has only POST, lists "POST, OPTIONS".
TEST_F(Frame, HeadOptionsAndMethodNotAllowed) {
    auto client = server().client();
    auto get = client.Get("/health");
    auto head = client.Head("/health");
    ASSERT_TRUE(get && head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_EQ(head->get_header_value("Content-Type"), "application/json");

    auto options = client.Options("/items");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->status, 200);
    EXPECT_TRUE(options->body.empty());
    EXPECT_EQ(options->get_header_value("Allow"), "POST, OPTIONS");

    auto put = client.Put("/items/1", "", "text/plain");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 405);
    EXPECT_EQ(put->get_header_value("Allow"), "GET, HEAD, OPTIONS");
    // Checks the status line as it travels on the wire. The path decides first: a known path with
    // an unsupported method is 405, an unknown path is 404 whatever the method.
    EXPECT_EQ(testing::raw_status_line(server().port(), "TRACE", "/health"), "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(testing::raw_status_line(server().port(), "DELETE", "/nope"), "HTTP/1.1 404 Not Found");
}

TEST_F(Frame, HealthReportsTheSettings) {
    const std::regex time_format(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    {
        auto res = server().client().Get("/health");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        const Json body = Json::parse(res->body);
        EXPECT_EQ(body["status"], "ok");
        EXPECT_EQ(body["version"], "1.0.0");
        EXPECT_TRUE(std::regex_match(body["time"].get<std::string>(), time_format)) << body["time"];
        EXPECT_TRUE(body["default_printer"].is_null());
        EXPECT_EQ(body["default_printer_width"], "58mm");
        EXPECT_EQ(body["default_encoding"], "ascii");
        for (const char* flag :
             {"universal_ascii", "ascii_support", "french_conversion", "all_printers_ascii", "smart_fallback"})
            EXPECT_EQ(body[flag], true) << flag;
    }
    SettingGuard name("default_printer_name", "POS-80 Bar");
    SettingGuard width("default_printer_width", "80mm");
    SettingGuard force("force_ascii_for_all", false);
    SettingGuard encoding("default_encoding", "cp850");
    const Json body = Json::parse(server().client().Get("/health")->body);
    EXPECT_EQ(body["default_printer"], "POS-80 Bar");
    EXPECT_EQ(body["default_printer_width"], "80mm");
    EXPECT_EQ(body["all_printers_ascii"], false);
    EXPECT_EQ(body["default_encoding"], "ascii");
}

// The fixture's constructor has already written the page once. Overwriting it and building again
// shows that an old page on disk does not survive a new build.
TEST_F(Frame, HomePageIsRewrittenAtEachBuildAndServed) {
    const auto index = dir_.path() / "static" / "index.html";
    EXPECT_EQ(testing::read_file(index), home_page_html());
    testing::write_file(index, "ancienne page");
    // Built only for its effect on the disk; the server below still runs on app_.
    const Application rebuilt = testing::app_in(dir_.path());
    EXPECT_EQ(testing::read_file(index), home_page_html());

    auto res = server().client().Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res->body, home_page_html());

    // With the file gone the answer turns into 404, so the page is served from disk at each
    // request and not from a copy in memory.
    std::filesystem::remove(index);
    res = server().client().Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

// The web page's client: a cacheable script that any page may load, made for
// this build's loopback host, and the home page runs it.
TEST_F(Frame, ClientScriptIsServedToAnyPage) {
    // A key is set but not sent, and the request looks like a script tag on a foreign site, so it
    // has to pass both the isolation policy and the key check.
    SettingGuard key("api_key", kKey);
    auto res = server().client().Get(
        "/vellora.js", {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "script"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "public, max-age=3600");
    EXPECT_NE(res->body.find("'printer." + std::string(LOOPBACK_HOST_NAME) + "'"), std::string::npos);
    // The search covers the whole script, so even a comment in it may not contain this character.
    EXPECT_EQ(res->body.find('@'), std::string::npos) << "a placeholder was left";
    // Looks for each code as an object key indented by four spaces. Reindenting the script breaks
    // this check even if the codes stay the same.
    for (const char* code : {"ok", "not_running", "blocked_by_browser", "untrusted_certificate"})
        EXPECT_NE(res->body.find(std::string("    ") + code + ": "), std::string::npos) << code;
    EXPECT_NE(home_page_html().find("<script src=\"/vellora.js\"></script>"), std::string::npos);
}

// A plain file named "static" prevents the folder from being created. The build must then throw,
// not go on without a home page.
TEST(HomePage, UnwritableHomePageStopsTheBuild) {
    TempDir dir;
    testing::write_file(dir.path() / "static", "a file where the folder should be");
    EXPECT_THROW(testing::app_in(dir.path()), std::exception);
}

TEST_F(Frame, StaticFilesStayInsideTheStaticFolder) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.path() / "static" / "css");
    testing::write_file(dir_.path() / "static" / "css" / "site.css", "body{}");
    testing::write_file(dir_.path() / "secret.txt", "secret");
#ifndef _WIN32
    // Wine has no symbolic links; on Linux they must not lead out either.
    fs::create_symlink(dir_.path() / "secret.txt", dir_.path() / "static" / "link-out.txt");
    fs::create_directory_symlink(dir_.path(), dir_.path() / "static" / "up");
#endif

    auto css = server().client().Get("/static/css/site.css");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->status, 200);
    EXPECT_EQ(css->body, "body{}");
    EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");

    for (const char* target :
         {"/static/../secret.txt", "/static/%2e%2e/secret.txt", "/static/..%2fsecret.txt",
          "/static/css/../../secret.txt", "/static//etc/passwd", "/static/%2fetc/passwd", "/static/link-out.txt",
          "/static/up/secret.txt", "/static/css", "/static/", "/static/missing.txt"}) {
        RawConnection c(server().port());
        c.send_text(std::string("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        const std::string answer = c.read_all();
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 404 Not Found") << target;
        EXPECT_EQ(answer.find("secret\r\n"), std::string::npos);
        EXPECT_FALSE(answer.ends_with("secret")) << target;
    }
}

// Byte ranges serve static files; a JSON answer cut to a range is useless.
TEST_F(Frame, RangeIsHonouredUnderStaticOnly) {
    testing::write_file(dir_.path() / "static" / "menu.txt", "Carte du jour");
    auto json = server().client().Get("/health", {{"Range", "bytes=0-3"}});
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, 200);
    EXPECT_TRUE(Json::accept(json->body)) << json->body;
    EXPECT_FALSE(json->has_header("Content-Range"));

    auto file = server().client().Get("/static/menu.txt", {{"Range", "bytes=0-4"}});
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 206);
    EXPECT_EQ(file->body, "Carte");
}

// At most four ranges that do not overlap, else the whole file; the end is
// clamped to the file. ("Carte du jour" is 13 bytes.)
TEST_F(Frame, StaticRangesAreBoundedAndClamped) {
    testing::write_file(dir_.path() / "static" / "menu.txt", "Carte du jour");
    struct Case {
        const char* range;
        int status;
        const char* content_range;  // single range only
        const char* body;           // null: a multipart answer
    };
    const Case cases[] = {
        {"bytes=5-999", 206, "bytes 5-12/13", " du jour"},
        {"bytes=999-", 206, "bytes 0-12/13", "Carte du jour"},  // nothing there: the whole file
        {"bytes=0-0,2-2,4-4,6-6", 206, nullptr, nullptr},
        {"bytes=0-0,2-2,4-4,6-6,8-8", 200, nullptr, "Carte du jour"},
        {"bytes=0-3,2-5", 200, nullptr, "Carte du jour"},
        {"bytes=4-,6-7", 200, nullptr, "Carte du jour"},
        {"bytes=-3,0-1", 200, nullptr, "Carte du jour"},
    };
    for (const Case& c : cases) {
        auto res = server().client().Get("/static/menu.txt", {{"Range", c.range}});
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        // Null leaves the header unchecked, as for multipart answers, where the ranges are written
        // inside the body.
        if (c.content_range) {
            EXPECT_EQ(res->get_header_value("Content-Range"), c.content_range) << c.range;
        }
        if (c.body) {
            EXPECT_EQ(res->body, c.body) << c.range;
        } else {
            EXPECT_TRUE(res->get_header_value("Content-Type").starts_with("multipart/byteranges")) << c.range;
            // This is the last of the four ranges asked for, so finding it shows that the list was
            // not cut short.
            EXPECT_NE(res->body.find("Content-Range: bytes 6-6/13"), std::string::npos) << res->body;
        }
    }
}

// The size limits, the Host and Fetch Metadata come before the API key: a
// refused request learns nothing about the key and never reaches a route.
TEST_F(Frame, HostileRequestsAreRefusedBeforeTheKey) {
    SettingGuard key("api_key", kKey);
    struct Case {
        const char* what;
        const char* method;
        std::string path;
        httplib::Headers headers;
        int status;
    };
    const httplib::Headers image = {
        {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "image"}};
    const Case cases[] = {
        {"long path", "GET", "/items/" + std::string(MAX_REQUEST_PATH, '1'), {}, 414},
        {"foreign Host", "GET", "/items/1", {{"Host", "evil.example:5789"}}, 421},
        {"foreign Host on a private-network preflight",
         "OPTIONS",
         "/items/1",
         {{"Host", "evil.example"}, {"Origin", kAllowed}, {"Access-Control-Request-Private-Network", "true"}},
         421},
        {"cross-site image", "GET", "/items/1", image, 403},
        {"cross-site image with the key",
         "GET",
         "/items/1",
         {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"X-API-Key", kKey}},
         403},
        {"allowed origin, no key", "GET", "/items/1", {{"Sec-Fetch-Site", "cross-site"}, {"Origin", kAllowed}}, 401},
        {"same origin with the key", "GET", "/items/1", {{"Sec-Fetch-Site", "same-origin"}, {"X-API-Key", kKey}}, 200},
    };
    for (const Case& c : cases) {
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        req.headers = c.headers;
        auto res = server().client().send(req);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        if (c.status != 200) {
            EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << c.what;
            EXPECT_EQ(Json::parse(res->body)["status"], "error") << c.what;
        }
    }
    EXPECT_EQ(item_calls_, 1) << "only the allowed request reaches the route";
}

// The limit is inclusive: a body of exactly MAX_REQUEST_BODY bytes reaches the route and one more
// byte gives 413. The body is not valid JSON, which does not matter because this route only
// measures it.
TEST_F(Frame, BodiesAreBoundedAt10MB) {
    auto client = server().client();
    auto fits = client.Post("/items", std::string(MAX_REQUEST_BODY, 'x'), "application/json");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 200);
    EXPECT_EQ(Json::parse(fits->body)["size"], MAX_REQUEST_BODY);

    // This client sends the whole body before it reads; the server drains it
    // so the 413 is not lost to a reset (slow under Wine: more than a second).
    auto too_large = client.Post("/items", std::string(MAX_REQUEST_BODY + 1, 'x'), "application/json");
    ASSERT_TRUE(too_large) << httplib::to_string(too_large.error());
    EXPECT_EQ(too_large->status, 413);
    EXPECT_EQ(too_large->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(Json::parse(too_large->body),
              (Json{{"status", "error"}, {"message", "Requête trop volumineuse (10 Mo au maximum)"}}));

    // The connection stays usable: the next request is answered normally.
    auto after = client.Get("/health");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

// The text of the thrown exception becomes the message as it stands, so what a route throws is
// shown to the caller.
TEST_F(Frame, RouteFailureBecomesA500JsonAnswer) {
    auto res = server().client().Get("/throws");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(Json::parse(res->body), (Json{{"status", "error"}, {"message", "imprimante débranchée"}}));
}

// Slow requests (a Bluetooth scan, a slow printer) and clients that keep a
// connection open without sending must never stop /health from answering.
TEST_F(Frame, HealthAnswersWhileSixteenRequestsWaitAndIdleClientsHang) {
    constexpr int kSlow = 16;
    // The route captures these locals by reference while the server outlives this function, so no
    // handler may still run when it returns. They are declared before the futures, whose
    // destructors wait for their tasks, so this holds even when an assertion leaves early.
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    bool release = false;
    // Added before the first call to server() in this test, so the route is there when the server
    // starts.
    add_route(app_, "GET", "/slow", [&](const httplib::Request&, httplib::Response& res, const RouteParams&) {
        std::unique_lock lock(mutex);
        ++inside;
        changed.notify_all();
        // Waiting gives up the lock, which lets the other handlers enter and count themselves. The
        // condition covers false wake-ups and a release that came earlier, and the 20 seconds let
        // the requests end even if the test fails before releasing them.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        send_json(res, 200, Json{{"status", "success"}});
    });
    std::vector<std::unique_ptr<RawConnection>> idle;
    // The first call here also creates the server, before the threads below use it together.
    for (int i = 0; i < kSlow; ++i) idle.push_back(std::make_unique<RawConnection>(server().port()));

    std::vector<std::future<int>> slow;
    for (int i = 0; i < kSlow; ++i) {
        // The async policy forces a thread for each request. A deferred task would run only at
        // get(), so the count would never reach 16.
        slow.push_back(std::async(std::launch::async, [this] {
            auto c = server().client();
            // Longer than the handler's 20 seconds, so a handler that times out still gets its
            // answer through.
            c.set_read_timeout(30);
            auto res = c.Get("/slow");
            return res ? res->status : -1;
        }));
    }
    {
        std::unique_lock lock(mutex);
        // Sending the requests is not enough: all 16 must be inside the handler before /health is
        // tried, or the check could pass on a server that is not yet busy. The 10 seconds end well
        // before a handler gives up by itself.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inside == kSlow; }))
            << "only " << inside << " slow requests started";
    }
    for (int i = 0; i < 3; ++i) {
        auto c = server().client();
        // Kept below the handlers' wait, so an answer that came only after a slow request had
        // finished would normally arrive too late to count.
        c.set_read_timeout(5);
        auto health = c.Get("/health");
        ASSERT_TRUE(health) << "no answer while slow requests wait";
        EXPECT_EQ(health->status, 200);
    }
    {
        std::lock_guard lock(mutex);
        // Set under the lock. Otherwise a handler could test the flag, miss the notification just
        // before it goes to sleep, and wait out its full 20 seconds.
        release = true;
    }
    changed.notify_all();
    // Also waits for every slow request to finish, and a failed one shows up as -1.
    for (auto& f : slow) EXPECT_EQ(f.get(), 200);
}

}  // namespace
}  // namespace vellora
