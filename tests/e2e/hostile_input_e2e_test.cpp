// The real Vellora program against requests a LAN host or any web page could
// send: none of them may take the service down or make it hoard memory.
//
// Which program runs and how (the Linux one, or Vellora.exe under Wine when
// VELLORA_PROGRAM names it) comes from program_under_test(); the address and
// the process live in ServiceUnderTest alone.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "api/build_constants.h"
#include "base/json.h"
#include "child_process.h"
#include "program_under_test.h"
#include "support/temp_dir.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kAllowed = "https://app." + std::string(PLATFORM_WEB_DOMAIN);

// The memory bounds below are the service's own peak. Under AddressSanitizer
// every freed block would wait in its quarantine (256 MB) and count as well;
// the other checks of the sanitized run stay. Other builds ignore the variable.
std::string asan_options_without_quarantine() {
    const char* given = std::getenv("ASAN_OPTIONS");
    std::string options = given ? given : "";
    if (!options.empty()) options += ':';
    return options + "quarantine_size_mb=0";
}

// The program in a program folder of its own, its data folder, its address and its process.
class ServiceUnderTest {
public:
    ServiceUnderTest() : root_("vellora-e2e-hostile"), port_(free_loopback_port()) {
        const ProgramUnderTest& program = program_under_test();
        const fs::path folder = root_.path() / "program";
        fs::create_directories(folder);
        fs::copy_file(program.binary(), folder / program.file_name());
        const fs::path data = program.data_folder(root_.path() / "programdata");
        fs::remove_all(data);
        fs::create_directories(data);
        write_file(data / "printer_config.json", Json{{"host", host()}, {"port", port_}}.dump(4));
        process_ = std::make_unique<ChildProcess>(
            program.command(folder / program.file_name()),
            program.environment({{"PROGRAMDATA", (root_.path() / "programdata").string()},
                                 {"LOCALAPPDATA", (root_.path() / "local").string()},
                                 {"TEMP", (root_.path() / "temp").string()},
                                 {"ASAN_OPTIONS", asan_options_without_quarantine()}}),
            (root_.path() / "console.log").string());
    }

    static std::string host() { return "127.0.0.1"; }
    fs::path log_folder() const { return program_under_test().data_folder(root_.path() / "programdata") / "logs"; }
    int port() const { return port_; }
    std::string console() const { return read_file(root_.path() / "console.log"); }

    httplib::Client client() const {
        httplib::Client c(host(), port_);
        c.set_connection_timeout(2);
        // Room for the sanitized build, several times slower than the normal
        // one; the time each request may cost is measured in bench/.
        c.set_read_timeout(60);
        c.set_write_timeout(60);
        return c;
    }

    bool answers_health(std::chrono::milliseconds within) const {
        return wait_until(within, [&] {
            auto r = client().Get("/health");
            return r && r->status == 200;
        });
    }

    // Starts the peak below over from the current resident memory.
    void reset_peak_memory() const { std::ofstream("/proc/" + std::to_string(process_->pid()) + "/clear_refs") << "5"; }
    // Peak resident memory of the process (VmHWM) since start or the last reset, in kB.
    long peak_memory_kb() const {
        std::ifstream status("/proc/" + std::to_string(process_->pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
        return -1;
    }

private:
    TempDir root_;
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

// A plain TCP connection, for requests no HTTP client would send.
class Socket {
public:
    explicit Socket(int port, int timeout_seconds = 20) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, ServiceUnderTest::host().c_str(), &addr.sin_addr);
        timeval timeout{timeout_seconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot connect to Vellora");
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // False once the server stops taking data (it answered and closed).
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Everything until the server closes the connection.
    std::string read_all() {
        std::string out;
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }
    // True when the server has closed its side (recv sees the end or a reset).
    bool closed_by_server(std::chrono::milliseconds within) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(within.count())) <= 0) return false;
        char buf[4096];
        while (true) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
            if (n < 0) return false;
        }
    }

private:
    int fd_;
};

int status_of(const std::string& answer) {
    return answer.size() > 12 && answer.starts_with("HTTP/1.1 ") ? std::atoi(answer.c_str() + 9) : -1;
}

Json json_body_of(const std::string& answer) {
    const auto start = answer.find("\r\n\r\n");
    if (start == std::string::npos) return Json::object();
    Json body = Json::parse(answer.substr(start + 4), nullptr, false);
    return body.is_object() ? body : Json::object();
}

class HostileInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service_ = new ServiceUnderTest();
        ASSERT_TRUE(service_->answers_health(std::chrono::seconds(30))) << service_->console();
    }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }
    void TearDown() override {
        // Whatever the case sent, the service still answers.
        EXPECT_TRUE(service_->answers_health(std::chrono::seconds(5))) << service_->console();
    }

    static ServiceUnderTest* service_;
};

ServiceUnderTest* HostileInput::service_ = nullptr;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string base64(const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int s = 18; s >= 0; s -= 6) out.push_back(alphabet[(v >> s) & 63]);
    }
    if (i < bytes.size()) {
        const unsigned v = byte(i) << 16 | (i + 1 < bytes.size() ? byte(i + 1) << 8 : 0);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=', '='};
    }
    return out;
}

// An all-zero RGBA PNG (colour type 6) of 8 or 16 bits: a few hundred kB
// that decode to hundreds of MB. Compressed row by row.
std::string zero_png(std::uint32_t width, std::uint32_t height, int bit_depth) {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto chunk = [&](const std::string& kind, const std::string& data) {
        const std::string body = kind + data;
        return be32(static_cast<std::uint32_t>(data.size())) + body +
               be32(static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string row(1 + static_cast<std::size_t>(width) * 4 * bit_depth / 8, '\0'), idat;
    z_stream z{};
    deflateInit(&z, 9);
    char out[1 << 16];
    for (std::uint32_t y = 0; y <= height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            idat.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    const std::string ihdr = be32(width) + be32(height) + static_cast<char>(bit_depth) + std::string("\x06\0\0\0", 4);
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
}

// A 16 x 16 gray baseline JPEG, then `extra` empty scans: each one a full
// decoding pass for a decoder that does not count them.
std::string jpeg_with_empty_scans(int extra) {
    // SOI, quantisation table of ones, SOF0 16x16 one component, a DC and an
    // AC Huffman table with one code each, one scan of zero bits.
    std::string jpeg = "\xFF\xD8";
    jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    jpeg += std::string("\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13);
    jpeg += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
    jpeg += std::string("\xFF\xC4\x00\x14\x10\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
    const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    jpeg += scan + std::string(4, '\0');
    for (int i = 0; i < extra; ++i) jpeg += scan;
    return jpeg + "\xFF\xD9";
}

std::uintmax_t folder_bytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) total += it->file_size(ec);
    return total;
}

TEST_F(HostileInput, DeeplyNestedJsonIsRefusedWith400) {
    const std::string deep = nested(100'000);
    struct Case {
        const char* path;
        std::string body;
    };
    const Case cases[] = {
        {"/print", R"({"type": )" + deep + "}"},
        {"/print", R"({"printer_id": )" + deep + "}"},
        {"/print", R"({"data": {"sections": [{"type": )" + deep + "}]}}"},
        {"/network/print", R"({"ip": )" + deep + "}"},
        {"/bluetooth/print", R"({"port": )" + deep + "}"},
    };
    for (const Case& c : cases) {
        auto res = service_->client().Post(c.path, c.body, "application/json");
        ASSERT_TRUE(res) << c.path << " got no answer; console: " << service_->console();
        EXPECT_EQ(res->status, 400) << c.path;
        const Json body = Json::parse(res->body);
        EXPECT_EQ(body["status"], "error");
        EXPECT_NE(body["message"].get<std::string>().find("imbriqué"), std::string::npos) << body.dump();
    }
    // A body at the bound is read as usual (here: an unknown type).
    auto at_bound = service_->client().Post("/print", R"({"type": )" + nested(63) + "}", "application/json");
    ASSERT_TRUE(at_bound);
    EXPECT_EQ(at_bound->status, 400);
    EXPECT_EQ(Json::parse(at_bound->body)["message"], "Données invalides");
}

// Pictures that cost far more to decode than to send: each is refused or
// decoded within the bound, and the preview still answers.
TEST_F(HostileInput, LogoDecodingStaysWithinItsBounds) {
    const auto logo_body = [](const std::string& picture, int copies) {
        Json sections = Json::array();
        const std::string text = base64(picture);
        for (int i = 0; i < copies; ++i) sections.push_back({{"type", "logo"}, {"image", text}});
        return Json{{"printer_width", "80mm"}, {"data", {{"sections", sections}}}}.dump();
    };
    struct Case {
        const char* what;
        std::string body;
    };
    const std::string at_bound = zero_png(2896, 2896, 8);  // 8 M pixels, 8-bit RGBA: decoded
    const Case cases[] = {
        {"16-bit RGBA 5792 x 5792 (261 kB)", logo_body(zero_png(5792, 5792, 16), 1)},
        {"16-bit RGBA 2048 x 2048", logo_body(zero_png(2048, 2048, 16), 1)},
        {"JPEG with 1000 empty scans", logo_body(jpeg_with_empty_scans(1000), 1)},
        {"8 M-pixel logo 60 times", logo_body(at_bound, 60)},
    };
    for (const Case& c : cases) {
        service_->reset_peak_memory();
        const long before = service_->peak_memory_kb();
        auto res = service_->client().Post("/preview", c.body, "application/json");
        const long after = service_->peak_memory_kb();
        ASSERT_TRUE(res) << c.what << "; console: " << service_->console();
        EXPECT_EQ(res->status, 200) << c.what << ": " << res->body.substr(0, 300);
        std::cout << c.what << ": VmHWM " << before << " kB -> " << after << " kB\n";
        EXPECT_LT(after - before, 150 * 1024) << c.what;
    }
    const std::string console = service_->console();
    EXPECT_NE(console.find("image trop grande (5792x5792 pixels en 16 bits)"), std::string::npos);
    EXPECT_NE(console.find("JPEG de 1001 passes (1 au plus)"), std::string::npos);
    EXPECT_NE(console.find("la requête a épuisé ce que ses logos peuvent décoder"), std::string::npos);
}

// Bodies that ask for a message or a log line per element: the answer, the
// memory and the log stay small.
TEST_F(HostileInput, ValidationAnswersAndLogsAreBounded) {
    Json items = Json::array();
    for (int i = 0; i < 300'000; ++i) items.push_back(Json::object());
    Json feeds = Json::array();
    for (int i = 0; i < 100'000; ++i) feeds.push_back({{"type", "feed"}, {"lines", "x"}});
    struct Case {
        const char* what;
        const char* path;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"300,000 empty items", "/print", Json{{"data", {{"items", items}}}}.dump(), 400},
        {"100,000 bad feed sections", "/preview", Json{{"data", {{"sections", feeds}}}}.dump(), 200},
        {"a 9.9 MB type", "/print", Json{{"type", std::string(9'900'000, 't')}}.dump(), 400},
    };
    for (const Case& c : cases) {
        service_->reset_peak_memory();
        const long before = service_->peak_memory_kb();
        const std::uintmax_t log_before = folder_bytes(service_->log_folder());
        auto res = service_->client().Post(c.path, c.body, "application/json");
        const long after = service_->peak_memory_kb();
        ASSERT_TRUE(res) << c.what << "; console: " << service_->console();
        EXPECT_EQ(res->status, c.status) << c.what;
        if (c.status == 400) {
            EXPECT_LT(res->body.size(), 20'000u) << c.what;
        }
        EXPECT_LT(folder_bytes(service_->log_folder()) - log_before, 20'000u) << c.what;
        std::cout << c.what << ": VmHWM " << before << " kB -> " << after << " kB\n";
        EXPECT_LT(after - before, 150 * 1024) << c.what;
    }
}

TEST_F(HostileInput, ChunkedBodyIsRefusedOnceItPasses10MB) {
    service_->reset_peak_memory();
    const long before = service_->peak_memory_kb();
    Socket s(service_->port());
    ASSERT_TRUE(
        s.send("POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
               "Transfer-Encoding: chunked\r\n\r\n"));
    const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
    std::size_t sent = 0;
    while (sent < 64u * 1024 * 1024 && s.send(chunk)) sent += 0x100000;
    const std::string answer = s.read_all();
    const long after = service_->peak_memory_kb();
    EXPECT_EQ(status_of(answer), 413) << answer.substr(0, 200);
    EXPECT_EQ(json_body_of(answer)["status"], "error");
    // The server stops reading once 10 MB have come (what it still drains before closing is dropped).
    std::cout << "chunked 64 MB: VmHWM " << before << " kB -> " << after << " kB\n";
    EXPECT_LT(after - before, 40 * 1024) << "peak memory grew by " << (after - before) << " kB";
}

// Framings that two HTTP readers may split differently: each is 400 and the
// connection closes, so what follows is never read as a second request.
TEST_F(HostileInput, AmbiguousFramingIs400AndCloses) {
    const std::string head = "POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    const std::string smuggled = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
    };
    const Case cases[] = {
        {"two Content-Length", head + "Content-Length: 2\r\nContent-Length: 41\r\n\r\n{}"},
        {"Content-Length with chunked", head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"gzip, chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"},
        {"chunk data without CRLF", head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloXX0\r\n\r\n"},
        {"chunk size 0x5", head + "Transfer-Encoding: chunked\r\n\r\n0x5\r\nhello\r\n0\r\n\r\n"},
        {"space before the colon", head + "Content-Length : 2\r\n\r\n{}"},
        {"bare LF header line", "POST /print HTTP/1.1\r\nHost: 127.0.0.1\nContent-Length: 2\r\n\r\n{}"},
    };
    for (const Case& c : cases) {
        Socket s(service_->port());
        s.send(c.request + smuggled);
        const std::string answer = s.read_all();
        EXPECT_EQ(status_of(answer), 400) << c.what << ": " << answer.substr(0, 200);
        std::size_t answers = 0;
        for (auto at = answer.find("HTTP/1.1 "); at != std::string::npos; at = answer.find("HTTP/1.1 ", at + 1))
            ++answers;
        EXPECT_EQ(answers, 1u) << c.what << ": the rest was read as a request";
    }
    // A body framed once, in chunks with an extension, is read as usual.
    const std::string body = R"({"type": "raw", "text": "x"})";  // 28 bytes
    Socket s(service_->port());
    s.send(
        "POST /preview HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n1C;ext=1\r\n" +
        body + "\r\n0\r\n\r\n");
    EXPECT_EQ(status_of(s.read_all()), 200);
}

TEST_F(HostileInput, OversizedAnnouncedBodyIsRefusedUnread) {
    Socket s(service_->port());
    ASSERT_TRUE(
        s.send("POST /print HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
               "Content-Length: 67108864\r\n\r\n"));
    const std::string answer = s.read_all();
    EXPECT_EQ(status_of(answer), 413);
    EXPECT_EQ(json_body_of(answer)["status"], "error");
}

TEST_F(HostileInput, HugeHeadersAreRefusedBeforeTheyAreBuffered) {
    service_->reset_peak_memory();
    const long before = service_->peak_memory_kb();
    struct Case {
        const char* what;
        std::string head;  // sent, then 32 MB more of the same line
        int status;
    };
    const Case cases[] = {
        {"one header line", "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ", 431},
        {"request line", "GET /health?q=", 414},
    };
    for (const Case& c : cases) {
        Socket s(service_->port());
        bool all_sent = s.send(c.head);
        const std::string block(1 << 20, 'a');
        for (int i = 0; i < 32 && all_sent; ++i) all_sent = s.send(block);
        const std::string answer = s.read_all();
        EXPECT_EQ(status_of(answer), c.status) << c.what << ": " << answer.substr(0, 200);
    }
    {
        // Many short header lines add up to too much as well.
        Socket s(service_->port());
        std::string head = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (int i = 0; i < 5000; ++i) head += "X-H" + std::to_string(i) + ": " + std::string(100, 'b') + "\r\n";
        s.send(head + "\r\n");
        EXPECT_EQ(status_of(s.read_all()), 431);
    }
    const long after = service_->peak_memory_kb();
    std::cout << "32 MB header line and request line: VmHWM " << before << " kB -> " << after << " kB\n";
    EXPECT_LT(after - before, 20 * 1024) << "peak memory grew by " << (after - before) << " kB";
}

TEST_F(HostileInput, LongPathsAre414WithoutMatching) {
    struct Case {
        std::string path;
        int status;
    };
    const Case cases[] = {
        {"/network/test/" + std::string(6000, 'a'), 414},
        {"/" + std::string(2047, 'a'), 404},  // 2048 bytes: still routed
        {"/" + std::string(2048, 'a'), 414},
        {"/bluetooth/test-com/" + std::string(7000, '/'), 414},
    };
    for (const Case& c : cases) {
        auto res = service_->client().Get(c.path);
        ASSERT_TRUE(res) << c.path.size();
        EXPECT_EQ(res->status, c.status) << c.path.size();
        if (c.status == 414) {
            EXPECT_EQ(Json::parse(res->body)["status"], "error");
        }
    }
}

TEST_F(HostileInput, HealthAnswersWithin1sWhile600ClientsStallTheirHeaders) {
    // Each connection of the burst starts a worker thread, and Wine starts
    // threads far slower than Windows: the first seconds would go to that.
    if (program_under_test().under_wine())
        GTEST_SKIP()
            << "Wine starts threads too slowly for this timing (512 threads: 3.4 s under Wine, 0.2 s natively)";
    std::vector<std::unique_ptr<Socket>> slow;
    for (int i = 0; i < 600; ++i) {
        slow.push_back(std::make_unique<Socket>(service_->port()));
        slow.back()->send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    // Over more than the header deadline, the stalled clients keep trickling.
    const auto end = Clock::now() + std::chrono::seconds(8);
    int checks = 0;
    while (Clock::now() < end) {
        for (auto& s : slow) s->send("a");
        auto c = service_->client();
        c.set_read_timeout(std::chrono::seconds(1));
        const auto start = Clock::now();
        auto res = c.Get("/health");
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        ASSERT_TRUE(res) << "no /health answer within 1 s (check " << checks << ")";
        EXPECT_EQ(res->status, 200);
        EXPECT_LT(took.count(), 1000);
        ++checks;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    // A client that never finishes its headers is cut off.
    int cut = 0;
    for (auto& s : slow) cut += s->closed_by_server(std::chrono::milliseconds(50)) ? 1 : 0;
    EXPECT_EQ(cut, 600);
}

// A page of another site can make the browser send requests (an image, a
// form, a no-cors fetch); only the listed kinds get through.
TEST_F(HostileInput, FetchMetadataRefusesCrossSiteSubresources) {
    // A printer that must never be reached by a refused request.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    ::listen(listener, 8);
    const std::string printer = "/network/test/127.0.0.1?port=" + std::to_string(ntohs(addr.sin_port));

    struct Case {
        const char* method;
        std::string path;
        httplib::Headers headers;
        int status;
    };
    const Case cases[] = {
        {"GET",
         printer,
         {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "image"}},
         403},
        {"GET",
         "/health",
         {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "cors"}, {"Origin", "https://evil.test"}},
         403},
        {"POST",
         "/print",
         {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}},
         403},
        {"GET",
         "/health",
         {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}},
         200},
        // window.open from any site: a navigation, but to a route that sends a ticket.
        {"GET",
         printer,
         {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}},
         403},
        {"GET",
         printer,
         {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}},
         403},
        {"POST",
         "/print",
         {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "cors"}, {"Sec-Fetch-Dest", "empty"}},
         403},
        {"GET", "/health", {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "cors"}, {"Origin", kAllowed}}, 200},
        {"GET", "/health", {{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Mode", "cors"}}, 200},
        {"GET", "/health", {{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Mode", "navigate"}}, 200},
        {"GET", "/health", {}, 200},
        // A preflight only asks, and keeps its answer (no CORS headers for a refused origin).
        {"OPTIONS",
         "/print",
         {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "https://evil.test"}, {"Access-Control-Request-Method", "POST"}},
         200},
    };
    for (const Case& c : cases) {
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        req.headers = c.headers;
        if (req.method == "POST") req.body = "{}";
        auto res = service_->client().send(req);
        ASSERT_TRUE(res) << c.method << " " << c.path;
        EXPECT_EQ(res->status, c.status) << c.method << " " << c.path << " " << res->body;
        if (c.status == 403) {
            EXPECT_EQ(Json::parse(res->body)["status"], "error");
        }
    }
    pollfd p{listener, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 200), 0) << "a refused request reached the printer";
    ::close(listener);
}

TEST_F(HostileInput, HostHeaderMustNameThisMachine) {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    const std::string machine = std::string(name).substr(0, std::string(name).find('.'));
    const std::string port = ":" + std::to_string(service_->port());
    struct Case {
        std::string host;
        int status;
    };
    const Case cases[] = {
        {"127.0.0.1" + port, 200},
        {"[::1]" + port, 200},
        {"192.168.1.20", 200},
        {"localhost" + port, 200},
        {"caisse.localhost" + port, 200},
        {"printer." + std::string(LOOPBACK_HOST_NAME) + port, 200},
        {machine + port, 200},
        {"evil.example" + port, 421},
        {"localhost.evil.example", 421},
        {"app." + std::string(LOOPBACK_HOST_NAME) + port, 421},
    };
    for (const Case& c : cases) {
        Socket s(service_->port());
        s.send("GET /health HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
        const std::string answer = s.read_all();
        EXPECT_EQ(status_of(answer), c.status) << c.host;
        if (c.status == 421) {
            EXPECT_EQ(json_body_of(answer)["status"], "error");
        }
    }
}

}  // namespace
}  // namespace vellora::testing
