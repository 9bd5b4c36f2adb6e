// The one table of job states against what the store really does with them.
#include <gtest/gtest.h>

#include <memory>

#include "queue/job_state.h"
#include "queue/job_store.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace vellora::queue {
namespace {

constexpr std::int64_t NOW_MS = 1'800'000'000'000;
constexpr std::int64_t WEEK_MS = 7LL * 24 * 3'600'000;

NewJob small_ticket(const std::string& target_key) {
    NewJob job;
    job.bytes = "ticket";
    job.target = job.target_key = job.printer = target_key;
    job.body_hash = "h";
    return job;
}

// A store on a temporary folder holding three jobs brought to `state` the way
// the service brings them there.
struct StoreInState {
    explicit StoreInState(JobState state) {
        store = std::make_unique<JobStore>(file(), NOW_MS);
        for (auto& id : ids) id = store->add(small_ticket(TARGET), NOW_MS).job->job_id;
        for (const auto& id : ids) {
            if (state != JobState::queued && state != JobState::expired && state != JobState::cancelled) {
                store->begin_sending(id, NOW_MS);
            }
            switch (state) {
                case JobState::queued:
                case JobState::sending:
                case JobState::expired:
                case JobState::unknown: break;
                case JobState::retrying: store->mark_retrying(id, "hors ligne", NOW_MS + 1000, NOW_MS); break;
                case JobState::printed: store->mark_printed(id, NOW_MS); break;
                case JobState::failed: store->mark_failed(id, "papier épuisé", NOW_MS); break;
                case JobState::cancelled: store->cancel(id, NOW_MS); break;
            }
        }
        if (state == JobState::expired) store->expire_overdue(TARGET, NOW_MS + 600'000);
        if (state == JobState::unknown) {  // the process died while sending
            store.reset();
            store = std::make_unique<JobStore>(file(), NOW_MS);
        }
    }
    std::filesystem::path file() const { return dir.path() / JOBS_DATABASE_NAME; }

    static constexpr const char* TARGET = "tcp:a";
    testing::TempDir dir{"vellora-job-state"};
    std::unique_ptr<JobStore> store;
    std::string ids[3];  // cancelled, retried, purged
};

TEST(JobStateTable, TheStoreAnswersForEveryStateAsItsFlagsSay) {
    ASSERT_EQ(job_states().size(), 8u);
    for (const JobStateRow& row : job_states()) {
        SCOPED_TRACE(std::string(row.name));
        StoreInState s(row.state);
        JobStore& store = *s.store;
        for (const auto& id : s.ids) ASSERT_EQ(store.find(id)->state, row.state);
        EXPECT_EQ(store.next_waiting(StoreInState::TARGET).has_value(), row.waiting);

        const auto cancelled = store.cancel(s.ids[0], NOW_MS + 2000);
        EXPECT_EQ(cancelled.status, row.cancellable ? CancelStatus::cancelled : CancelStatus::too_late);
        EXPECT_EQ(store.find(s.ids[0])->state, row.cancellable ? JobState::cancelled : row.state);

        const auto retried = store.retry(s.ids[1], NOW_MS + 2000);
        EXPECT_EQ(retried.status, row.retryable ? RetryStatus::queued : RetryStatus::not_retryable);
        EXPECT_EQ(store.find(s.ids[1])->state, row.retryable ? JobState::queued : row.state);

        store.purge(NOW_MS + 2 * WEEK_MS);
        EXPECT_EQ(store.find(s.ids[2]).has_value(), !row.finished) << "finished jobs go after a week";
    }
}

TEST(JobStateTable, SqlListsAndNamesComeFromTheTable) {
    const struct {
        StateFlag flag;
        bool value;
        const char* list;
    } cases[] = {
        {StateFlag::waiting, true, "('queued', 'retrying')"},
        {StateFlag::finished, true, "('printed', 'failed', 'expired', 'cancelled', 'unknown')"},
        {StateFlag::finished, false, "('queued', 'sending', 'retrying')"},
        {StateFlag::cancellable, true, "('queued', 'retrying')"},
        {StateFlag::retryable, true, "('failed', 'unknown')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sql_in_list(c.flag, c.value), c.list);
        // SQLite reads the list and matches exactly the flagged names.
        Database db(":memory:");
        db.execute("CREATE TABLE t (name TEXT)");
        for (const JobStateRow& row : job_states()) {
            Statement insert(db, "INSERT INTO t VALUES (?1)");
            insert.bind(1, row.name).run();
        }
        db.execute("INSERT INTO t VALUES ('perdu')");
        Statement matching(db, "SELECT name FROM t WHERE name IN " + sql_in_list(c.flag, c.value) + " ORDER BY rowid");
        std::string names;
        while (matching.step()) names += (names.empty() ? "('" : "', '") + matching.text(0);
        EXPECT_EQ(names + "')", c.list);
    }
    // The API lists them in its answer to an unknown state.
    EXPECT_EQ(state_name_list(), "queued, sending, retrying, printed, failed, expired, cancelled, unknown");
    for (const JobStateRow& row : job_states()) EXPECT_EQ(parse_state(row.name), row.state);
    EXPECT_EQ(parse_state("Queued"), std::nullopt);
}

// A name no row has (written by a newer version, or by hand) reads as
// "unknown" that can be neither cancelled nor retried, and the log says so
// once per name.
TEST(JobStateTable, AStateOutsideTheTableIsUnknownAndLoggedOnce) {
    static int run = 0;  // the log remembers names for the whole process
    const std::string stored = "archivé-" + std::to_string(++run);
    StoreInState s(JobState::failed);
    {
        Database raw(s.file());
        Statement edit(raw, "UPDATE jobs SET state = ?1");
        edit.bind(1, std::string_view(stored)).run();
    }
    testing::LogCapture log;
    JobStore& store = *s.store;
    EXPECT_EQ(store.find(s.ids[0])->state, JobState::unknown);
    for (const auto& job : store.list(std::nullopt, 10)) EXPECT_EQ(job.state, JobState::unknown);
    EXPECT_EQ(store.cancel(s.ids[0], NOW_MS).status, CancelStatus::too_late);
    EXPECT_EQ(store.retry(s.ids[1], NOW_MS).status, RetryStatus::not_retryable);
    EXPECT_EQ(log.count_containing("« " + stored + " »"), 1);
    EXPECT_TRUE(log.has("WARNING", "Base des travaux : l'état « " + stored + " » du travail " + s.ids[0] +
                                       " est inconnu de cette version ; il est traité comme « unknown », sans "
                                       "pouvoir être annulé ni réessayé"))
        << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace vellora::queue
