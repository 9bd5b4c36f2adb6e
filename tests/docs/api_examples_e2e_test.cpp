// The HTTP examples of docs/api.md, sent as written to the real program: each
// answers with the status code, the headers, the `status` member and the
// members its answer block shows. The page's printers are made real here: the
// spooler queue "Caisse" (position 0, the default) of a private cupsd and the
// network printer 192.168.1.50:9100 are one fake network printer on loopback;
// 192.168.1.51:9100 is a printer that is switched off (nothing listens). No
// example reaches any address outside loopback.
#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "base/json.h"
#include "cups/private_cupsd.h"
#include "cups/program_under_test.h"
#include "cups/vellora_service.h"
#include "fake_printer_server.h"
#include "markdown_http_examples.h"
#include "support/source_tree_path.h"

namespace vellora::testing {
namespace {

using tools::FakePrinterServer;

// The page's names for things, and what the test puts in their place.
struct Substitutions {
    std::map<std::string, std::string> text;     // whole words of the page -> this machine's
    std::map<std::string, std::string> job_ids;  // the page's job ids -> the ones the program gave

    std::string apply(std::string value) const {
        for (const auto* table : {&text, &job_ids}) {
            for (const auto& [from, to] : *table) {
                const std::regex word("\\b" + std::regex_replace(from, std::regex(R"([.])"), R"(\.)") + "\\b");
                value = std::regex_replace(value, word, to);
            }
        }
        return value;
    }
};

// Every IPv4 address an example names, and the printer addresses of its
// body and path, must be loopback once substituted: no example may send a
// printer job, a status question or a connection anywhere else.
std::string outside_loopback(const HttpExample& sent) {
    static const std::regex ipv4(R"(\b(\d{1,3})\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)");
    const std::string all = sent.target + "\n" + sent.body;
    for (std::sregex_iterator it(all.begin(), all.end(), ipv4), end; it != end; ++it)
        if ((*it)[1] != "127") return it->str();
    static const std::regex device_path(R"(^/network/(test|status)/([^/?]+))");
    std::smatch path;
    if (std::regex_search(sent.target, path, device_path) && !path[2].str().starts_with("127.")) return path[2];
    const Json body = Json::parse(sent.body, nullptr, false);
    if (body.is_object()) {
        const auto ip = body.find("ip");
        if (ip != body.end() && !(ip->is_string() && ip->get_ref<const std::string&>().starts_with("127.")))
            return ip->dump();
    }
    return {};
}

std::string header_of(const httplib::Response& res, const std::string& name) {
    return res.has_header(name) ? res.get_header_value(name) : "(absent)";
}

// Each member the page shows is in the answer, nested objects included; of a
// list, the first entries are compared when both have one.
void expect_members(const Json& documented, const Json& actual, const std::string& where) {
    if (documented.is_object()) {
        ASSERT_TRUE(actual.is_object()) << where << " is " << actual.dump() << ", an object on the page";
        for (const auto& [key, value] : documented.items()) {
            if (!actual.contains(key)) {
                ADD_FAILURE() << where << "." << key << " is on the page but not in the answer " << actual.dump();
                continue;
            }
            expect_members(value, actual[key], where + "." + key);
        }
    } else if (documented.is_array() && !documented.empty() && actual.is_array() && !actual.empty()) {
        expect_members(documented.front(), actual.front(), where + "[0]");
    }
}

class ApiExamples : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0 || program_under_test().under_wine()) return;
        printer_ = new FakePrinterServer();
        cupsd_ = new PrivateCupsd();
        const std::string device = "socket://127.0.0.1:" + std::to_string(printer_->port());
        ASSERT_EQ(cupsd_->add_raw_queue("Caisse", device, "Imprimante ticket 80mm"), 0);
        ASSERT_EQ(cupsd_->set_default("Caisse"), 0);
        service_ = new VelloraService({{"default_printer_id", 0}}, cupsd_->client_environment());
    }
    static void TearDownTestSuite() {
        delete service_;
        delete cupsd_;
        delete printer_;
        service_ = nullptr;
        cupsd_ = nullptr;
        printer_ = nullptr;
    }
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "a private cupsd needs root to run its backends";
        if (program_under_test().under_wine()) GTEST_SKIP() << "the page's printers are made with CUPS queues";
        ASSERT_NE(service_, nullptr) << "the suite's set-up failed (see above)";
    }

    static FakePrinterServer* printer_;
    static PrivateCupsd* cupsd_;
    static VelloraService* service_;
};

FakePrinterServer* ApiExamples::printer_ = nullptr;
PrivateCupsd* ApiExamples::cupsd_ = nullptr;
VelloraService* ApiExamples::service_ = nullptr;

TEST_F(ApiExamples, EveryExampleAnswersAsThePageSays) {
    const auto page_file = source_tree_path(VELLORA_API_PAGE);
    const ExamplePage page = read_http_examples(page_file);
    for (const std::string& fault : page.faults) ADD_FAILURE() << "docs/api.md " << fault;
    ASSERT_FALSE(page.examples.empty()) << "no http example in " << page_file;

    Substitutions names;
    names.text = {{"192.168.1.50", "127.0.0.1"},
                  {"192.168.1.51", "127.0.0.2"},
                  {"9100", std::to_string(printer_->port())},
                  {"orvanta.app", WEB_DOMAIN}};
    int sent = 0;
    for (const HttpExample& example : page.examples) {
        if (example.needs_device) continue;
        SCOPED_TRACE("docs/api.md line " + std::to_string(example.line) + ": " + example.method + " " + example.target);
        HttpExample request = example;
        request.target = names.apply(example.target);
        request.body = names.apply(example.body);
        for (auto& [name, value] : request.headers) value = names.apply(value);
        const std::string elsewhere = outside_loopback(request);
        if (!elsewhere.empty()) {
            ADD_FAILURE() << "the example would reach " << elsewhere << ": not sent";
            continue;
        }

        httplib::Request req;
        req.method = request.method;
        req.path = request.target;
        for (const auto& [name, value] : request.headers) req.headers.emplace(name, value);
        req.body = request.body;
        auto client = service_->client();
        const auto res = client.send(req);
        ASSERT_TRUE(res) << "no answer: " << httplib::to_string(res.error());
        ++sent;
        EXPECT_EQ(res->status, example.status) << "answer: " << res->body;

        if (!example.answer_body.empty()) {
            const Json documented = Json::parse(example.answer_body, nullptr, false);
            ASSERT_FALSE(documented.is_discarded())
                << "the answer block at line " << example.answer_line << " holds no JSON";
            const Json actual = Json::parse(res->body, nullptr, false);
            ASSERT_FALSE(actual.is_discarded()) << "the answer is no JSON: " << res->body;
            const auto status = [](const Json& answer) {
                return answer.is_object() && answer.contains("status") ? answer["status"].dump() : "(absent)";
            };
            EXPECT_EQ(status(actual), status(documented)) << "answer: " << res->body;
            expect_members(documented, actual, "answer");
            // The page's job ids stand for the ones the program gives; the
            // same id on the page (a repeated Idempotency-Key) is the same job.
            if (documented.is_object() && documented.contains("job_id") && actual.contains("job_id")) {
                const std::string shown = documented["job_id"].get<std::string>();
                const std::string given = actual["job_id"].get<std::string>();
                const auto [known, added] = names.job_ids.emplace(shown, given);
                EXPECT_EQ(known->second, given) << "the page shows job " << shown << " again, the program gave another";
            }
        }
        for (const auto& [name, value] : example.answer_headers)
            EXPECT_EQ(header_of(*res, name), names.apply(value)) << "header " << name << "; answer: " << res->body;
    }
    EXPECT_GT(sent, 0);
    std::cout << sent << " examples sent, " << page.examples.size() - sent << " need a device\n";
}

// The reader finds every example and never passes over one it cannot check.
TEST(ApiExamplePage, ReadsRequestsAnswersAndWhatCannotBeChecked) {
    const ExamplePage page = read_http_examples(std::string(
        "Text.\n"
        "```http\nPOST /print HTTP/1.1\nContent-Type: application/json\n\n{\"type\": \"raw\",\n \"text\": \"A\"}\n```\n"
        "Prose between the two.\n"
        "```http\nHTTP/1.1 200 OK\nContent-Type: application/json\n\n{\"status\": \"success\"}\n```\n"
        "```json\n{\"not\": \"an example\"}\n```\n"
        "```http needs-device\nPOST /bluetooth/print HTTP/1.1\n\n{}\n```\n"
        "```http\nGET /health HTTP/1.1\n```\n"
        "```http\nGET /printers HTTP/1.1\n```\n"
        "```http\nHTTP/1.1 204 No Content\nVary: Origin\n```\n"
        "```http\nHTTP/1.1 200 OK\n```\n"
        "```http\ncurl http://localhost:5789/health\n```\n"
        "```http\nGET / HTTP/1.1\nno colon here\n```\n"));
    ASSERT_EQ(page.examples.size(), 5u);
    const HttpExample& print = page.examples[0];
    EXPECT_EQ(print.line, 2);
    EXPECT_EQ(print.method, "POST");
    EXPECT_EQ(print.target, "/print");
    EXPECT_EQ(print.headers, (HeaderLines{{"Content-Type", "application/json"}}));
    EXPECT_EQ(print.body, "{\"type\": \"raw\",\n \"text\": \"A\"}");
    EXPECT_EQ(print.status, 200);
    EXPECT_EQ(print.answer_body, "{\"status\": \"success\"}");
    EXPECT_TRUE(page.examples[1].needs_device);
    EXPECT_EQ(page.examples[1].status, 0);
    EXPECT_EQ(page.examples[3].status, 204);
    EXPECT_EQ(page.examples[3].answer_headers, (HeaderLines{{"Vary", "Origin"}}));
    EXPECT_EQ(page.faults,
              (std::vector<std::string>{
                  "line 24: request without its answer block", "line 34: answer block without a request before it",
                  "line 37: neither a request line nor a status line: "
                  "curl http://localhost:5789/health",
                  "line 40: header line without a colon", "line 40: request without its answer block"}));
}

}  // namespace
}  // namespace vellora::testing
