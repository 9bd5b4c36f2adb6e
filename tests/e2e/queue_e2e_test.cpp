// The print queue of the real program against fake network printers on
// loopback: kill -9 and restart over the same data folder, printers that
// come back late, expiry, one dead printer among two, and random kills
// during a burst of queued jobs.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "base/json.h"
#include "cups/child_process.h"
#include "cups/program_under_test.h"
#include "fake_printer_server.h"
#include "support/temp_dir.h"

namespace vellora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program over one data folder that outlives its runs.
class RestartableService {
public:
    // Starting does not happen here: a test calls start() when it wants the program up, and again
    // after kill9(). Both runs use the same folders under root_, which is how the second finds the
    // jobs of the first.
    explicit RestartableService(const fs::path& root) : root_(root) {}

    void start() {
        // Each start reserves a port, which may differ from the last one. The reservation is kept
        // until the program answers.
        port_ = reserve_port(reservation_);
        const ProgramUnderTest& program = program_under_test();
        const fs::path data = program.data_folder(root_ / "programdata");
        fs::create_directories(data);
        // Rewritten at each start because it carries the port. The rest of the data folder is left
        // as the last run had it.
        write_file(data / "printer_config.json", Json({{"port", port_}, {"host", "127.0.0.1"}}).dump(4));
        const std::map<std::string, std::string> env = {{"PROGRAMDATA", (root_ / "programdata").string()},
                                                        {"LOCALAPPDATA", (root_ / "local").string()},
                                                        {"TEMP", (root_ / "temp").string()}};
        process_ = std::make_unique<ChildProcess>(program.command(program.binary()), program.environment(env),
                                                  (root_ / "console.log").string());
        const bool up = wait_until(60s, [&] {
            auto r = client().Get("/health");
            return r && r->status == 200;
        });
        // The console log goes into the exception, since it is the place to see why the program
        // did not come up.
        if (!up) throw std::runtime_error("Vellora ne répond pas : " + read_file(root_ / "console.log"));
        reservation_.reset();
    }
    void kill9() {
        ::kill(process_->pid(), SIGKILL);
        // SIGKILL leaves the program no chance to save or close anything. Waiting for its end
        // keeps the next start from running beside it on the same data.
        wait_until(10s, [&] { return !process_->running(); });
        process_.reset();
    }
    httplib::Client client() const {
        // A new client for each call, so it uses the port of the current run.
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(2);
        c.set_read_timeout(30);
        return c;
    }
    Json job(const std::string& id) const {
        auto r = client().Get("/jobs/" + id);
        return r && r->status == 200 ? Json::parse(r->body) : Json();
    }
    // This polls, so it sees only the state at each look. Ask for a state that lasts or is final;
    // one that passes quickly can be missed.
    bool reaches(const std::string& id, const std::string& state, std::chrono::milliseconds limit = 60s) const {
        return wait_until(limit, [&] { return job(id).value("state", "") == state; });
    }

private:
    fs::path root_;
    std::unique_ptr<tools::ReservedLoopbackPort> reservation_;
    int port_ = 0;
    std::unique_ptr<ChildProcess> process_;
};

httplib::Result queue_raw(httplib::Client client, int printer_port, const std::string& text,
                          const std::string& key = "", std::optional<int> expires_in = {}) {
    Json body = {{"ip", "127.0.0.1"}, {"port", printer_port}, {"type", "raw"}, {"text", text}};
    if (expires_in) body["expires_in"] = *expires_in;
    // This header asks for an answer as soon as the job is accepted: 202 with a job_id, before
    // anything is printed.
    httplib::Headers headers = {{"Prefer", "respond-async"}};
    // An empty key sends no header at all, so calls without a key are not tied to each other.
    if (!key.empty()) headers.emplace("Idempotency-Key", key);
    return client.Post("/network/print", headers, body.dump(), "application/json");
}

// What a printer received for each job, without the status requests that
// follow the job on its connection to confirm it.
std::string without_status_requests(std::string job) {
    while (job.size() >= 3 && job[job.size() - 3] == '\x10' && job[job.size() - 2] == '\x04')
        job.resize(job.size() - 3);
    return job;
}

std::vector<std::string> printed_jobs(const tools::FakePrinterServer& printer) {
    std::vector<std::string> jobs = printer.jobs();
    for (std::string& job : jobs) job = without_status_requests(job);
    return jobs;
}

std::vector<fs::path> job_files(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".bin") files.push_back(entry.path());
    }
    // A directory is listed in no fixed order, so the paths are sorted.
    std::sort(files.begin(), files.end());
    return files;
}

class QueueE2e : public ::testing::Test {
protected:
    fs::path printed_folder() const {
        fs::create_directories(root_.path() / "printed");
        return root_.path() / "printed";
    }
    // Declared before service_, so it exists when the service takes its path and is deleted after
    // the service is gone.
    TempDir root_{"vellora-queue-e2e"};
    RestartableService service_{root_.path()};
};

TEST_F(QueueE2e, JobAcceptedWhilePrinterIsDownSurvivesKill9AndPrintsOnce) {
    // Nobody listens on this port yet, so the first attempts to print fail.
    const std::uint16_t printer_port = tools::unused_loopback_port();
    service_.start();
    auto accepted = queue_raw(service_.client(), printer_port, "Commande 17", "commande-17");
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->status, 202) << accepted->body;
    const std::string id = Json::parse(accepted->body)["job_id"];
    EXPECT_EQ(accepted->get_header_value("Location"), "/jobs/" + id);
    // Waiting for "retrying" makes sure that a failed attempt has been recorded before the kill.
    ASSERT_TRUE(service_.reaches(id, "retrying"));

    service_.kill9();
    service_.start();
    const fs::path printed = printed_folder();
    // The printer appears only now, on the port the job was addressed to, so the restarted program
    // has to deliver from what it kept on disk.
    tools::FakePrinterServer printer(printer_port, printed);
    ASSERT_TRUE(service_.reaches(id, "printed"));
    ASSERT_EQ(job_files(printed).size(), 1u);
    EXPECT_EQ(without_status_requests(read_file(job_files(printed)[0])), "Commande 17");

    auto again = queue_raw(service_.client(), printer_port, "Commande 17", "commande-17");
    ASSERT_EQ(again->status, 202);
    // The same key with the same request gives back the first job, already printed, and not a new
    // one.
    EXPECT_EQ(Json::parse(again->body)["job_id"], id);
    EXPECT_EQ(Json::parse(again->body)["state"], "printed");
    std::this_thread::sleep_for(2s);  // time enough for a wrong second print to arrive
    EXPECT_EQ(job_files(printed).size(), 1u);
}

TEST_F(QueueE2e, JobExpiresWhileThePrinterIsDownAndNeverPrints) {
    const std::uint16_t printer_port = tools::unused_loopback_port();
    service_.start();
    auto accepted = queue_raw(service_.client(), printer_port, "Dejeuner", "", 2);
    ASSERT_EQ(accepted->status, 202) << accepted->body;
    const std::string id = Json::parse(accepted->body)["job_id"];
    // The job lives 2 seconds and the printer opens after 4, so it is past its time before any
    // delivery could succeed.
    std::this_thread::sleep_for(4s);
    const fs::path printed = printed_folder();
    tools::FakePrinterServer printer(printer_port, printed);
    ASSERT_TRUE(service_.reaches(id, "expired", 20s));
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(job_files(printed).empty());
}

TEST_F(QueueE2e, DeadPrinterHoldsUpOnlyItsOwnJobsAndOrderIsKept) {
    const std::uint16_t dead_port = tools::unused_loopback_port();
    const fs::path printed = printed_folder();
    tools::FakePrinterServer alive(0, printed);
    service_.start();
    std::vector<std::string> dead_jobs, alive_jobs;
    for (int i = 0; i < 3; ++i) {
        dead_jobs.push_back(
            Json::parse(queue_raw(service_.client(), dead_port, "perdu " + std::to_string(i))->body)["job_id"]);
    }
    for (int i = 0; i < 4; ++i) {
        alive_jobs.push_back(
            Json::parse(queue_raw(service_.client(), alive.port(), "ticket " + std::to_string(i))->body)["job_id"]);
    }
    ASSERT_TRUE(service_.reaches(alive_jobs.back(), "printed"));
    EXPECT_EQ(printed_jobs(alive), (std::vector<std::string>{"ticket 0", "ticket 1", "ticket 2", "ticket 3"}));
    const std::string head = service_.job(dead_jobs[0])["state"];
    EXPECT_TRUE(head == "retrying" || head == "sending") << head;
    EXPECT_EQ(service_.job(dead_jobs[2])["state"], "queued");
}

// Random kill -9 points while 200 jobs are accepted and sent to ten printers.
// A POST cut by a kill is sent again with its Idempotency-Key. At the end
// every accepted job is printed exactly once, or "unknown" and printed at
// most once; none is lost.
TEST_F(QueueE2e, QueuedJobForAStarPrinterIsStoredInItsLanguage) {
    const fs::path printed = printed_folder();
    tools::FakePrinterServer printer(0, printed);
    service_.start();
    const Json body = {{"ip", "127.0.0.1"},
                       {"port", printer.port()},
                       {"profile", "star-graphic"},
                       {"data", {{"items", {{{"name", "Café crème"}, {"price", 2.5}}}}}}};
    auto accepted =
        service_.client().Post("/network/print", {{"Prefer", "respond-async"}}, body.dump(), "application/json");
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->status, 202) << accepted->body;
    ASSERT_TRUE(service_.reaches(Json::parse(accepted->body)["job_id"], "printed"));
    const std::vector<std::string> jobs = printed_jobs(printer);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].starts_with("\x1b*r")) << jobs[0].substr(0, 16);
    EXPECT_TRUE(jobs[0].ends_with("\x1b\x0c\x04\x1b*rB"));
}

// Random kill -9 points while 200 jobs are accepted and sent to ten printers.
// A POST cut by a kill is sent again with its Idempotency-Key. At the end
// every accepted job is printed exactly once, or "unknown" and printed at
// most once; none is lost.
TEST_F(QueueE2e, RandomKillsDuringABurstLoseNoJobAndPrintNoneTwice) {
    constexpr int JOBS = 200;
    constexpr int PRINTERS = 10;
    constexpr int KILLS = 4;
    std::vector<std::unique_ptr<tools::FakePrinterServer>> printers;
    for (int p = 0; p < PRINTERS; ++p) printers.push_back(std::make_unique<tools::FakePrinterServer>());
    std::mt19937 random(std::random_device{}());
    std::map<int, std::string> ids;
    int next = 0;
    // Rounds 0 to 4 make five starts and four kills. The last round has no killer, so it can post
    // whatever is left.
    for (int round = 0; round <= KILLS; ++round) {
        service_.start();
        std::thread killer;
        if (round < KILLS) {
            const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 2500)(random));
            killer = std::thread([&, delay] {
                std::this_thread::sleep_for(delay);
                service_.kill9();
            });
        }
        while (next < JOBS) {
            // Jobs go round the printers: job 37 goes to printer 7, and each printer gets 20 of
            // the 200.
            const auto& printer = *printers[static_cast<std::size_t>(next % PRINTERS)];
            auto r = queue_raw(service_.client(), printer.port(), "travail " + std::to_string(next),
                               "cle-" + std::to_string(next));
            if (!r) break;  // killed: this job is posted again in the next round
            ASSERT_EQ(r->status, 202) << r->body;
            // next moves on only after an accepted answer. If the kill came between acceptance and
            // answer, the job is posted again with the same key and must not become a second job.
            ids[next++] = Json::parse(r->body)["job_id"];
        }
        // The kill may come after the last post. Joining here makes sure it is over before the
        // next round starts the program.
        if (killer.joinable()) killer.join();
    }
    ASSERT_EQ(next, JOBS);
    const bool settled = wait_until(180s, [&] {
        auto r = service_.client().Get("/jobs?state=queued");
        auto s = service_.client().Get("/jobs?state=retrying");
        auto t = service_.client().Get("/jobs?state=sending");
        // A request without an answer counts as not settled, so the wait goes on.
        return r && s && t && Json::parse(r->body)["count"] == 0 && Json::parse(s->body)["count"] == 0 &&
               Json::parse(t->body)["count"] == 0;
    });
    ASSERT_TRUE(settled);

    std::map<std::string, int> copies;
    for (const auto& printer : printers) {
        // Each job has its own text, so the text identifies the job and the count is its number of
        // copies.
        for (const auto& job : printed_jobs(*printer)) ++copies[job];
    }
    // Looked up without adding: an "unknown" job killed before its bytes left has no copy at all.
    const auto copies_of = [&copies](const std::string& text) {
        const auto found = copies.find(text);
        return found == copies.end() ? 0 : found->second;
    };
    int unknown = 0;
    for (const auto& [n, id] : ids) {
        const std::string text = "travail " + std::to_string(n);
        const std::string state = service_.job(id).value("state", "perdu");
        if (state == "printed") {
            EXPECT_EQ(copies_of(text), 1) << text;
        } else {
            EXPECT_EQ(state, "unknown") << text;
            EXPECT_LE(copies_of(text), 1) << text;
            ++unknown;
        }
    }
    for (const auto& [text, count] : copies) EXPECT_EQ(count, 1) << text;  // nothing printed twice
    // Four kills with ten printers allow at most 40.
    EXPECT_LE(unknown, KILLS * PRINTERS);  // at most one job per printer was on its way at each kill
    std::cout << "travaux « unknown » : " << unknown << " sur " << JOBS << std::endl;
}

}  // namespace
}  // namespace vellora::testing
