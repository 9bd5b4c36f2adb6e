#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queue/job_state.h"
#include "queue/sqlite_db.h"

namespace vellora::queue {

// A job as the caller hands it over: the composed printer bytes and where
// they go, so a settings change after acceptance changes nothing.
struct NewJob {
    std::string bytes;
    std::string target;      // the sender's description of the device (JSON text)
    std::string target_key;  // one per physical printer: jobs with the same key print in order
    std::string printer;     // the name shown to people
    std::int64_t expires_in_ms = 600'000;
    std::optional<std::string> idempotency_key;
    std::string body_hash;  // fingerprint of the request, compared for a repeated key
};

struct JobInfo {
    std::string job_id;
    JobState state = JobState::queued;
    std::int64_t attempts = 0;
    std::optional<std::string> last_error;
    std::int64_t created_ms = 0;  // milliseconds since 1970 (UTC)
    std::int64_t updated_ms = 0;
    std::int64_t expires_ms = 0;
    std::int64_t next_attempt_ms = 0;
    std::string printer;
    std::string target;
    std::string target_key;
};

enum class AddStatus {
    accepted,    // a new job
    repeated,    // same key, same request within the window: the first job
    key_reused,  // same key, another request
    full,        // past the bounds of unfinished jobs or stored bytes
};

struct AddOutcome {
    AddStatus status;
    std::optional<JobInfo> job;  // the new or the first job
};

enum class CancelStatus { cancelled, not_found, too_late };

struct CancelOutcome {
    CancelStatus status;
    std::optional<JobInfo> job;
};

enum class RetryStatus { queued, not_found, not_retryable, full };

struct RetryOutcome {
    RetryStatus status;
    std::optional<JobInfo> job;
};

// Who opens the file: the service owns it (it recovers jobs left "sending"
// and purges old ones); the dashboard, a second process, only reads it and
// cancels or re-queues jobs, and must never touch a job the service is sending.
enum class StoreOpening { owner, second_process };

struct StoreLimits {
    std::int64_t max_unfinished = 10'000;
    std::int64_t max_stored_bytes = 256LL * 1024 * 1024;
    std::int64_t idempotency_window_ms = 24LL * 3600 * 1000;
    std::int64_t keep_finished_ms = 7LL * 24 * 3600 * 1000;
};

inline constexpr const char* JOBS_DATABASE_NAME = "jobs.db";

// The durable job store: one SQLite file (WAL, synchronous=FULL, so a commit
// is on the disk when the call returns). Safe to use from several threads.
// Every call throws DatabaseError when SQLite fails.
class JobStore {
public:
    // Opens or creates the file and brings its schema up to date; jobs left
    // in "sending" become "unknown", and finished jobs past their keeping time go.
    JobStore(const std::filesystem::path& file, std::int64_t now_ms, StoreLimits limits = {},
             StoreOpening opening = StoreOpening::owner);

    AddOutcome add(const NewJob& job, std::int64_t now_ms);
    std::optional<JobInfo> find(std::string_view job_id);
    // Newest first, at most `limit`; every state when none is given.
    std::vector<JobInfo> list(std::optional<JobState> state, int limit);
    // Only a job not yet handed over can be cancelled. Decided in one write
    // transaction, so a sender in another process cannot take it meanwhile.
    CancelOutcome cancel(std::string_view job_id, std::int64_t now_ms);
    // A failed or unknown job that kept its bytes waits again, as if accepted
    // now: sent at once, with its own time to live counted afresh (else an old
    // job would expire before its first new attempt).
    RetryOutcome retry(std::string_view job_id, std::int64_t now_ms);
    // True when another process changed the file since the last look; the
    // totals are then read again from it. The service's dispatcher learns so
    // of jobs the dashboard cancelled or queued again.
    bool changed_elsewhere();

    // The target keys that have waiting jobs, for resuming at start.
    std::vector<std::string> waiting_targets();
    // The oldest waiting job of a target (order of acceptance).
    std::optional<JobInfo> next_waiting(std::string_view target_key);
    // The earliest end of life among the target's waiting jobs.
    std::optional<std::int64_t> earliest_expiry(std::string_view target_key);
    // Jobs of the target whose time ran out become "expired"; how many.
    int expire_overdue(std::string_view target_key, std::int64_t now_ms);
    // Marks the job "sending" (durably) and gives its bytes; nothing when it
    // is no longer waiting (cancelled or expired meanwhile).
    std::optional<std::string> begin_sending(std::string_view job_id, std::int64_t now_ms);
    void mark_printed(std::string_view job_id, std::int64_t now_ms);
    void mark_failed(std::string_view job_id, const std::string& reason, std::int64_t now_ms);
    void mark_retrying(std::string_view job_id, const std::string& reason, std::int64_t next_attempt_ms,
                       std::int64_t now_ms);
    // Removes finished jobs older than the keeping time; how many. Also done
    // at opening and, at most once an hour, when a job is added.
    int purge(std::int64_t now_ms);

    // Jobs found in "sending" when the store was opened.
    int recovered_unknown() const { return recovered_unknown_; }

private:
    void migrate();
    void load_totals();
    int purge_locked(std::int64_t now_ms);
    std::optional<JobInfo> find_locked(std::string_view job_id);
    void finish(std::string_view job_id, JobState state, const std::optional<std::string>& reason, bool drop_bytes,
                std::int64_t now_ms);

    std::mutex mutex_;
    Database db_;
    StoreLimits limits_;
    int recovered_unknown_ = 0;
    std::int64_t last_purge_ms_ = 0;
    // Kept in step with the file, so an insert does not scan the table.
    std::int64_t unfinished_ = 0;
    std::int64_t stored_bytes_ = 0;
    std::int64_t data_version_ = 0;
};

}  // namespace vellora::queue
