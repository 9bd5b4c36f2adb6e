// The job store on a temporary folder: reopening it is a restart.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "queue/job_store.h"
#include "support/temp_dir.h"

namespace vellora::queue {
namespace {

constexpr std::int64_t T0 = 1'800'000'000'000;  // a fixed "now", in ms
constexpr std::int64_t HOUR = 3'600'000;

// Without a key, jobs with the same bytes and hash remain separate jobs; the tests below add
// several that share the default hash.
NewJob job_for(std::string target_key, std::string bytes, std::optional<std::string> key = {},
               std::string body_hash = "h1") {
    NewJob job;
    job.bytes = std::move(bytes);
    job.target = R"({"kind":"network","ip":"127.0.0.1","port":9100})";
    job.target_key = std::move(target_key);
    job.printer = "127.0.0.1:9100";
    job.idempotency_key = std::move(key);
    job.body_hash = std::move(body_hash);
    return job;
}

class JobStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir_.path() / JOBS_DATABASE_NAME; }
    // Returns a pointer so that a test can close the store by leaving a scope and then reopen the
    // same file. The time and limits are given anew at each opening, as in a restart.
    std::unique_ptr<JobStore> open(std::int64_t now = T0, StoreLimits limits = {}) {
        return std::make_unique<JobStore>(file(), now, limits);
    }

private:
    testing::TempDir dir_{"vellora-queue"};
};

TEST_F(JobStoreTest, AcceptedJobSurvivesARestartWithItsBytesAndSchemaVersion) {
    std::string id;
    {
        auto store = open();
        // The explicit length of 8 keeps the zero byte and the newline after it; built from the
        // literal alone, the string would stop after 6 bytes.
        const auto added = store->add(job_for("tcp:a", std::string("\x1b@caf\x82\0\n", 8)), T0);
        ASSERT_EQ(added.status, AddStatus::accepted);
        id = added.job->job_id;
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(added.job->state, JobState::queued);
        EXPECT_EQ(added.job->expires_ms, T0 + 600'000);
    }
    auto store = open(T0 + 1000);
    const auto found = store->find(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->printer, "127.0.0.1:9100");
    EXPECT_EQ(store->waiting_targets(), std::vector<std::string>{"tcp:a"});
    // begin_sending hands back the stored bytes and counts the attempt in the same call, so
    // attempts is 1 before any result is known.
    EXPECT_EQ(store->begin_sending(id, T0 + 1000), std::string("\x1b@caf\x82\0\n", 8));
    EXPECT_EQ(store->find(id)->attempts, 1);

    // A separate connection shows what the file itself holds: SQLite keeps both user_version and
    // WAL mode in the database, not in the connection.
    Database raw(file());
    Statement version(raw, "PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.integer(0), 1);
    Statement mode(raw, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
}

TEST_F(JobStoreTest, IdempotencyKeyGivesTheFirstJobForTheSameRequestWithinADay) {
    auto store = open();
    const auto first = store->add(job_for("tcp:a", "A", "cle-1", "hash-A"), T0);
    ASSERT_EQ(first.status, AddStatus::accepted);

    // 23 hours is still inside the window: the caller gets the first job back and nothing is
    // added. The same key with another body hash is refused, so the list below still holds one
    // job.
    const auto again = store->add(job_for("tcp:a", "A", "cle-1", "hash-A"), T0 + 23 * HOUR);
    EXPECT_EQ(again.status, AddStatus::repeated);
    EXPECT_EQ(again.job->job_id, first.job->job_id);
    EXPECT_EQ(store->add(job_for("tcp:a", "B", "cle-1", "hash-B"), T0 + HOUR).status, AddStatus::key_reused);
    EXPECT_EQ(store->list(std::nullopt, 100).size(), 1u);

    // Past the window the key is free again; another key never collides.
    const auto later = store->add(job_for("tcp:a", "B", "cle-1", "hash-B"), T0 + 25 * HOUR);
    EXPECT_EQ(later.status, AddStatus::accepted);
    EXPECT_NE(later.job->job_id, first.job->job_id);
    EXPECT_EQ(store->add(job_for("tcp:a", "A", "cle-2", "hash-A"), T0).status, AddStatus::accepted);
}

TEST_F(JobStoreTest, BoundsCountUnfinishedJobsAndKeptBytesAcrossARestart) {
    StoreLimits limits;
    limits.max_unfinished = 2;
    limits.max_stored_bytes = 10;
    std::string first;
    {
        auto store = open(T0, limits);
        first = store->add(job_for("tcp:a", "1234"), T0).job->job_id;
        ASSERT_EQ(store->add(job_for("tcp:a", "12345"), T0).status, AddStatus::accepted);
        EXPECT_EQ(store->add(job_for("tcp:a", "1"), T0).status, AddStatus::full);  // 3 unfinished
    }
    auto store = open(T0, limits);  // the totals are read back from the file
    EXPECT_EQ(store->add(job_for("tcp:a", "1"), T0).status, AddStatus::full);
    ASSERT_TRUE(store->begin_sending(first, T0));
    store->mark_printed(first, T0);                                                 // frees a place and its 4 bytes
    EXPECT_EQ(store->add(job_for("tcp:b", "123456"), T0).status, AddStatus::full);  // 5 + 6 > 10
    EXPECT_EQ(store->add(job_for("tcp:b", "12345"), T0).status, AddStatus::accepted);
}

TEST_F(JobStoreTest, WaitingJobsComeInOrderAndFinishOnce) {
    auto store = open();
    // The jobs share the same time, so their order must come from the order of adding and not from
    // the clock.
    const auto a1 = store->add(job_for("tcp:a", "a1"), T0).job->job_id;
    const auto b1 = store->add(job_for("tcp:b", "b1"), T0).job->job_id;
    auto short_job = job_for("tcp:a", "a2");
    short_job.expires_in_ms = 2000;
    const auto a2 = store->add(short_job, T0).job->job_id;
    const auto a3 = store->add(job_for("tcp:a", "a3"), T0).job->job_id;

    EXPECT_EQ(store->next_waiting("tcp:a")->job_id, a1);
    EXPECT_EQ(store->next_waiting("tcp:b")->job_id, b1);
    ASSERT_TRUE(store->begin_sending(a1, T0));
    // An empty result tells a second caller that the job is already taken, so two workers cannot
    // both send it.
    EXPECT_FALSE(store->begin_sending(a1, T0));  // already on its way
    store->mark_retrying(a1, "Echec impression TCP vers 127.0.0.1:9100", T0 + 1000, T0);
    auto retrying = store->find(a1);
    EXPECT_EQ(retrying->state, JobState::retrying);
    EXPECT_EQ(retrying->last_error, "Echec impression TCP vers 127.0.0.1:9100");
    EXPECT_EQ(retrying->next_attempt_ms, T0 + 1000);
    // a1 is offered although its next attempt is a second away: next_waiting gives the head of the
    // line, and the caller has to check next_attempt_ms itself.
    EXPECT_EQ(store->next_waiting("tcp:a")->job_id, a1);  // a retry keeps its place

    // Only a2 is overdue, its 2 s ending exactly at this time; a1 and a3 have the default ten
    // minutes.
    EXPECT_EQ(store->expire_overdue("tcp:a", T0 + 2000), 1);
    EXPECT_EQ(store->find(a2)->state, JobState::expired);
    EXPECT_FALSE(store->begin_sending(a2, T0 + 2000));

    EXPECT_EQ(store->cancel(a3, T0).status, CancelStatus::cancelled);
    EXPECT_EQ(store->cancel(a3, T0).status, CancelStatus::too_late);
    EXPECT_EQ(store->cancel("inconnu", T0).status, CancelStatus::not_found);
    ASSERT_TRUE(store->begin_sending(a1, T0 + 1000));
    EXPECT_EQ(store->cancel(a1, T0).status, CancelStatus::too_late);  // its bytes are leaving
    store->mark_failed(a1, "destination illisible", T0 + 1000);
    // The line is empty because each of its jobs has ended in its own way: a1 failed, a2 expired,
    // a3 cancelled.
    EXPECT_FALSE(store->next_waiting("tcp:a"));

    const auto failed = store->list(JobState::failed, 10);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].job_id, a1);
    EXPECT_EQ(failed[0].attempts, 2);
    const auto all = store->list(std::nullopt, 10);
    // Finished jobs stay listed, so the three of tcp:a are there along with b1, which still waits.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].job_id, a3);  // newest first
}

TEST_F(JobStoreTest, FinishedJobsArePurgedAfterSevenDaysAndWaitingOnesStay) {
    const std::int64_t week = 7 * 24 * HOUR;
    std::string printed, waiting;
    {
        auto store = open();
        printed = store->add(job_for("tcp:a", "p"), T0).job->job_id;
        waiting = store->add(job_for("tcp:b", "w"), T0).job->job_id;
        store->begin_sending(printed, T0);
        store->mark_printed(printed, T0);
        // One millisecond short of seven days, nothing goes yet; the opening below comes 2 ms
        // later and removes the job.
        EXPECT_EQ(store->purge(T0 + week - 1), 0);
    }
    auto store = open(T0 + week + 1);  // purged at opening
    EXPECT_FALSE(store->find(printed));
    EXPECT_TRUE(store->find(waiting));

    // A service that stays up purges as jobs come in.
    store->begin_sending(waiting, T0 + week);
    store->mark_printed(waiting, T0 + week);
    // The job was finished at one week, so this add comes seven days and 1 ms later; no purge is
    // called here, the add itself must do it.
    store->add(job_for("tcp:a", "x"), T0 + 2 * week + 1);
    EXPECT_FALSE(store->find(waiting));
}

#ifndef _WIN32
// The process dies (SIGKILL) right after marking a job "sending": the next
// start must find it "unknown" and never offer it again, while the job
// behind it is still waiting.
TEST_F(JobStoreTest, JobBeingSentWhenTheProcessDiesBecomesUnknown) {
    std::string sent_id, next_id;
    {
        // This store is closed before the fork, because a SQLite connection must not be carried
        // into a child process. The child opens its own.
        auto store = open();
        sent_id = store->add(job_for("tcp:a", "first"), T0).job->job_id;
        next_id = store->add(job_for("tcp:a", "second"), T0).job->job_id;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        JobStore store(file(), T0);
        // SIGKILL cannot be caught and runs no destructor, so only what begin_sending has already
        // written to the file remains.
        if (store.begin_sending(sent_id, T0)) ::kill(::getpid(), SIGKILL);
        // Reached only if the job could not be taken. _exit leaves without running the exit
        // handlers inherited from the test process.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells the intended death from the child's exit with 3, which would mean the job was never
    // marked as sending.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto store = open(T0 + 5000);
    EXPECT_EQ(store->recovered_unknown(), 1);
    EXPECT_EQ(store->find(sent_id)->state, JobState::unknown);
    // The attempt was saved before the bytes could leave, so it survives the crash; whether they
    // reached the printer cannot be known.
    EXPECT_EQ(store->find(sent_id)->attempts, 1);
    EXPECT_EQ(store->next_waiting("tcp:a")->job_id, next_id);
    EXPECT_EQ(store->cancel(sent_id, T0).status, CancelStatus::too_late);
}
#endif

// The dashboard opens the file beside the service: it never turns the job
// being sent into "unknown", queues a failed or unknown job again, and the
// service's store notices the change and counts it.
TEST_F(JobStoreTest, ASecondProcessQueuesAFailedJobAgainAndLeavesTheOneBeingSent) {
    StoreLimits two_waiting;
    two_waiting.max_unfinished = 2;
    // This store stays open to the end of the test, so both connections work on the same file at
    // once.
    auto service = open(T0, two_waiting);
    const auto failed = service->add(job_for("tcp:a", "ticket"), T0).job->job_id;
    service->begin_sending(failed, T0);
    service->mark_failed(failed, "papier épuisé", T0 + 1000);
    const auto sending = service->add(job_for("tcp:b", "en cours"), T0).job->job_id;
    service->begin_sending(sending, T0 + 2000);
    const auto printed = service->add(job_for("tcp:c", "sorti"), T0).job->job_id;
    service->mark_printed(printed, T0 + 3000);
    // The service has just written several times itself: its own changes must not count as coming
    // from elsewhere.
    EXPECT_FALSE(service->changed_elsewhere());

    // The mode matters: a normal opening treats a job in "sending" as left by a dead process,
    // while here the service is still alive and sending it.
    JobStore dashboard(file(), T0 + HOUR, {}, StoreOpening::second_process);
    EXPECT_EQ(dashboard.find(sending)->state, JobState::sending);
    EXPECT_EQ(dashboard.cancel(sending, T0 + HOUR).status, CancelStatus::too_late);
    EXPECT_EQ(dashboard.retry(sending, T0 + HOUR).status, RetryStatus::not_retryable);
    EXPECT_EQ(dashboard.retry(printed, T0 + HOUR).status, RetryStatus::not_retryable);  // its bytes are gone
    EXPECT_EQ(dashboard.retry("inconnu", T0 + HOUR).status, RetryStatus::not_found);

    // A retry keeps the last error and the attempt count but starts a new lifetime; with the old
    // end, at ten minutes, the job would be overdue an hour later.
    const auto retried = dashboard.retry(failed, T0 + HOUR);
    ASSERT_EQ(retried.status, RetryStatus::queued);
    EXPECT_EQ(retried.job->state, JobState::queued);
    EXPECT_EQ(retried.job->expires_ms, T0 + HOUR + 600'000) << "its time to live counts from the new start";
    EXPECT_EQ(retried.job->last_error, "papier épuisé");
    EXPECT_EQ(dashboard.retry(failed, T0 + HOUR).status, RetryStatus::not_retryable) << "already waiting";

    // The service sees it, counts it against its bounds and sends the same bytes.
    EXPECT_TRUE(service->changed_elsewhere());
    // Asking uses up the notice: one change is reported once, and the next call is false until
    // another write.
    EXPECT_FALSE(service->changed_elsewhere());
    // The job being sent and the one queued again make two, the limit. Had the service kept its
    // old count of one, this add would have passed.
    EXPECT_EQ(service->add(job_for("tcp:d", "un de trop"), T0 + HOUR).status, AddStatus::full);
    EXPECT_EQ(service->next_waiting("tcp:a")->job_id, failed);
    // A failed job keeps its bytes, which is what makes the retry possible.
    EXPECT_EQ(service->begin_sending(failed, T0 + HOUR), "ticket");
    EXPECT_EQ(service->find(failed)->attempts, 2);
}

TEST_F(JobStoreTest, NewerSchemaIsRefusedRatherThanMisread) {
    { open(); }
    {
        Database raw(file());
        // The file was first created normally and closed, so the raised version number is the only
        // thing that can make the next opening throw.
        raw.execute("PRAGMA user_version = 99");
    }
    EXPECT_THROW(open(), DatabaseError);
}

}  // namespace
}  // namespace vellora::queue
