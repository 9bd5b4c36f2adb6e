// "Prefer: respond-async" on the print routes and the /jobs routes, in this
// process, over the in-memory spooler and a sender that records or refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/json.h"
#include "platform/fake/spooler_fake.h"
#include "queue/print_queue.h"
#include "receipt/receipt_composer.h"
#include "support/temp_dir.h"
#include "test_server.h"

namespace vellora {
namespace {

const httplib::Headers ASYNC = {{"Prefer", "respond-async"}};

class QueuedPrintRoutes : public ::testing::Test {
protected:
    QueuedPrintRoutes() : app_(testing::app_in(dir_.path(), &queue_)) {
        spooler_.add_printer({"Caisse", "Thermal", "USB001", "Generic", {}});
    }

    httplib::Result post(const std::string& path, const Json& body, httplib::Headers headers = ASYNC) {
        return server_.client().Post(path, headers, body.dump(), "application/json");
    }
    httplib::Result get(const std::string& path) { return server_.client().Get(path); }
    static Json json(const httplib::Result& r) { return Json::parse(r->body); }

    struct Sent {
        std::string bytes;
        std::string target;
    };
    // Returns a copy made under the lock, so a test can go through it even if the sender is
    // appending.
    std::vector<Sent> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    // Polls the job over HTTP up to 500 times, 10 ms apart: about 5 s plus the requests
    // themselves. A failed request or another status counts as "not yet". A state that comes and
    // goes between two polls is missed, so wait for one that lasts.
    bool wait_for_state(const std::string& id, const std::string& state) {
        for (int i = 0; i < 500; ++i) {
            auto r = get("/jobs/" + id);
            if (r && r->status == 200 && json(r)["state"] == state) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::atomic<bool> printer_up_{true};
    platform::FakeSpooler spooler_;
    testing::TempDir dir_{"vellora-queue-routes"};

private:
    platform::ScopedSpoolerOverride spooler_override_{spooler_};
    std::mutex mutex_;
    std::vector<Sent> sent_;

protected:
    queue::PrintQueue queue_{dir_.path(), [this](const std::string& bytes, const std::string& target) {
                                 std::lock_guard lock(mutex_);
                                 sent_.push_back({bytes, target});
                                 if (printer_up_) return queue::SendOutcome{queue::SendResult::printed, ""};
                                 return queue::SendOutcome{queue::SendResult::retry, "Imprimante éteinte"};
                             }};

private:
    Application app_;

protected:
    testing::TestServer server_{app_};
};

TEST_F(QueuedPrintRoutes, PrintIsStoredAnsweredWith202ThenSentAsComposed) {
    const Json data = {{"items", {{{"name", "Café"}, {"price", 2.5}, {"quantity", 1}}}}};
    auto r = post("/print", {{"printer_id", 0}, {"data", data}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 202) << r->body;
    const std::string id = json(r)["job_id"];
    EXPECT_EQ(json(r), Json({{"status", "accepted"}, {"job_id", id}, {"state", "queued"}}));
    EXPECT_EQ(r->get_header_value("Location"), "/jobs/" + id);
    EXPECT_EQ(r->get_header_value("Preference-Applied"), "respond-async");

    // The attempt count and the sender's list are settled only once the job is printed, so nothing
    // below is read earlier.
    ASSERT_TRUE(wait_for_state(id, "printed"));
    const auto job = json(get("/jobs/" + id));
    EXPECT_EQ(job["attempts"], 1);
    EXPECT_EQ(job["printer"], "Caisse");
    EXPECT_TRUE(job["last_error"].is_null());
    EXPECT_EQ(job["created"].get<std::string>().size(), 24u);  // 2026-12-17T05:35:20.123Z
    const auto calls = sent();
    ASSERT_EQ(calls.size(), 1u);
    // The request leaves these options out, so the route must fall back on standard, 58mm and
    // ascii to give the same bytes.
    EXPECT_EQ(calls[0].bytes, format_receipt(data, "standard", "58mm", "ascii", "Caisse"));
    EXPECT_TRUE(spooler_.jobs().empty());  // only the queue's sender printed
}

TEST_F(QueuedPrintRoutes, EveryPrintRouteQueuesForItsOwnDevice) {
    const Json raw = {{"type", "raw"}, {"text", "Bonjour"}};
    const std::pair<const char*, Json> cases[] = {
        {"/network/print", {{"ip", "127.0.0.1"}, {"port", 9}, {"type", "raw"}, {"text", "Bonjour"}}},
        {"/bluetooth/print", {{"connection", "com"}, {"port", "COM9"}, {"type", "raw"}, {"text", "Bonjour"}}},
        {"/bluetooth/print",
         {{"connection", "socket"}, {"address", "AA:BB:CC:DD:EE:FF"}, {"type", "raw"}, {"text", "Bonjour"}}},
    };
    // Same order as cases: entry i is the name the job must show, with ip and port joined by a
    // colon for the network, and the bare port or address for Bluetooth.
    const char* printers[] = {"127.0.0.1:9", "COM9", "AA:BB:CC:DD:EE:FF"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto r = post(cases[i].first, cases[i].second);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 202) << cases[i].first << r->body;
        const std::string id = json(r)["job_id"];
        ASSERT_TRUE(wait_for_state(id, "printed"));
        EXPECT_EQ(json(get("/jobs/" + id))["printer"], printers[i]);
    }
    // Each job was awaited as printed in the loop, so the calls are already recorded. Raw text
    // must arrive with nothing added around it.
    for (const auto& call : sent()) EXPECT_EQ(call.bytes, "Bonjour");
}

TEST_F(QueuedPrintRoutes, RequestErrorsAnswerAsBeforeOrNameTheQueueRule) {
    struct Case {
        const char* path;
        Json body;
        httplib::Headers headers;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"/print", {{"type", "pdf"}}, ASYNC, 400, "Données invalides"},
        {"/print", {{"printer_id", 5}, {"type", "raw"}, {"text", "x"}}, ASYNC, 404, "Imprimante avec ID 5 non trouvée"},
        {"/network/print", {{"type", "raw"}, {"text", "x"}}, ASYNC, 400, "'ip' requis"},
        {"/print",
         {{"printer_id", 0}, {"type", "raw"}, {"text", "x"}, {"expires_in", 0}},
         ASYNC,
         400,
         "'expires_in' doit être un nombre entier de secondes entre 1 et 86400"},
        {"/print",
         {{"printer_id", 0}, {"type", "raw"}, {"text", "x"}, {"expires_in", 86401}},
         ASYNC,
         400,
         "'expires_in' doit être un nombre entier de secondes entre 1 et 86400"},
        {"/print",
         {{"printer_id", 0}, {"type", "raw"}, {"text", "x"}},
         {{"Prefer", "respond-async"}, {"Idempotency-Key", std::string(129, 'k')}},
         400,
         "L'en-tête Idempotency-Key doit avoir de 1 à 128 caractères"},
    };
    for (const auto& c : cases) {
        auto r = post(c.path, c.body, c.headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.body.dump();
        EXPECT_EQ(json(r)["message"], c.message) << c.body.dump();
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(json(get("/jobs"))["count"], 0);
}

TEST_F(QueuedPrintRoutes, SameIdempotencyKeyGivesTheFirstJobAndAnotherBodyGets422) {
    const Json body = {{"printer_id", 0}, {"type", "raw"}, {"text", "Table 4"}};
    // The preference must be found inside a comma-separated list and whatever its letter case.
    const httplib::Headers keyed = {{"Prefer", "wait=5, Respond-Async"}, {"Idempotency-Key", "commande-42"}};
    auto first = post("/print", body, keyed);
    ASSERT_EQ(first->status, 202);
    const std::string id = json(first)["job_id"];
    // Fixes the state that the repeated request must report, which would otherwise depend on how
    // far the job had got.
    ASSERT_TRUE(wait_for_state(id, "printed"));

    auto again = post("/print", body, keyed);
    ASSERT_EQ(again->status, 202);
    // The repeat gets the same id with the job's current state, printed, not the queued of a new
    // job, and the sender is not called again.
    EXPECT_EQ(json(again), Json({{"status", "accepted"}, {"job_id", id}, {"state", "printed"}}));
    EXPECT_EQ(sent().size(), 1u);

    auto other = post("/print", {{"printer_id", 0}, {"type", "raw"}, {"text", "Table 5"}}, keyed);
    EXPECT_EQ(other->status, 422);
    EXPECT_EQ(json(other)["message"], "Cette clé d'idempotence a déjà servi pour une autre requête");
}

TEST_F(QueuedPrintRoutes, WaitingJobIsListedAndCancelledOnce) {
    // Set before posting: otherwise the first attempt could succeed and the job would never reach
    // retrying.
    printer_up_ = false;
    auto r = post("/print", {{"printer_id", 0}, {"type", "raw"}, {"text", "x"}});
    const std::string id = json(r)["job_id"];
    ASSERT_TRUE(wait_for_state(id, "retrying"));
    EXPECT_EQ(json(get("/jobs/" + id))["last_error"], "Imprimante éteinte");

    const auto listed = json(get("/jobs?state=retrying"));
    ASSERT_EQ(listed["count"], 1);
    EXPECT_EQ(listed["jobs"][0]["job_id"], id);
    EXPECT_EQ(json(get("/jobs?state=printed"))["count"], 0);
    // An unknown state name is an error, while a known one without jobs gives a count of 0.
    auto bad = get("/jobs?state=imprime");
    EXPECT_EQ(bad->status, 400);

    auto cancelled = server_.client().Delete("/jobs/" + id);
    ASSERT_EQ(cancelled->status, 200);
    EXPECT_EQ(json(cancelled)["state"], "cancelled");
    // A cancelled job is final, so a second DELETE is a conflict that names the state; an unknown
    // id is a 404 instead.
    auto twice = server_.client().Delete("/jobs/" + id);
    EXPECT_EQ(twice->status, 409);
    EXPECT_EQ(json(twice)["message"], "Le travail " + id + " ne peut plus être annulé (état : cancelled)");
    EXPECT_EQ(server_.client().Delete("/jobs/inconnu")->status, 404);
    EXPECT_EQ(get("/jobs/inconnu")->status, 404);
}

TEST(QueuedPrintWithoutQueue, AnswersServiceUnavailableAndPrintsNothing) {
    testing::TempDir dir;
    platform::FakeSpooler spooler;
    spooler.add_printer({"Caisse", "Thermal", "USB001", "Generic", {}});
    platform::ScopedSpoolerOverride override_spooler(spooler);
    const Application app = testing::app_in(dir.path());
    testing::TestServer server(app);
    auto r =
        server.client().Post("/print", ASYNC, R"({"printer_id": 0, "type": "raw", "text": "x"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(Json::parse(r->body)["message"], "File d'attente des impressions indisponible");
    EXPECT_TRUE(spooler.jobs().empty());
}

}  // namespace
}  // namespace vellora
