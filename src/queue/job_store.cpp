#include "queue/job_store.h"

#include <random>
#include <set>

#include "base/text_excerpt.h"
#include "utils/log.h"

namespace vellora::queue {

namespace {

constexpr int SCHEMA_VERSION = 1;
constexpr std::int64_t PURGE_INTERVAL_MS = 3'600'000;

// Columns read into JobInfo, in this order.
#define JOB_COLUMNS                                                                                               \
    "job_id, state, attempts, last_error, created_ms, updated_ms, expires_ms, next_attempt_ms, printer, target, " \
    "target_key"

// "state IN ('queued', 'retrying')"
std::string state_in(StateFlag flag, bool value = true) { return "state IN " + sql_in_list(flag, value); }

// A state this version does not know (the file was written by a newer one,
// or edited): callers keep their answer for it, and the log says so once per
// name rather than letting it pass silently.
std::optional<JobState> stored_state(const std::string& text, std::string_view job_id) {
    const auto state = parse_state(text);
    if (state) return state;
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(text).second) {
        logger().warning("Base des travaux : l'état « " + excerpt(text) + " » du travail " + excerpt(job_id) +
                         " est inconnu de cette version ; il est traité comme « unknown », sans pouvoir être annulé"
                         " ni réessayé");
    }
    return std::nullopt;
}

JobInfo read_job(const Statement& row) {
    JobInfo job;
    job.job_id = row.text(0);
    job.state = stored_state(row.text(1), job.job_id).value_or(JobState::unknown);
    job.attempts = row.integer(2);
    job.last_error = row.optional_text(3);
    job.created_ms = row.integer(4);
    job.updated_ms = row.integer(5);
    job.expires_ms = row.integer(6);
    job.next_attempt_ms = row.integer(7);
    job.printer = row.text(8);
    job.target = row.text(9);
    job.target_key = row.text(10);
    return job;
}

// Builds 32 hex digits from two 64-bit draws, 16 digits each, lowest four bits first: a draw
// ending in 0x2f starts its half with "f2". The generator is shared by all callers, hence its own
// mutex.
std::string new_job_id() {
    static std::mutex mutex;
    static std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::lock_guard lock(mutex);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id;
    for (int half = 0; half < 2; ++half) {
        std::uint64_t bits = generator();
        for (int i = 0; i < 16; ++i, bits >>= 4) id += HEX[bits & 0xF];
    }
    return id;
}

std::string_view name(JobState state) { return state_name(state); }

}  // namespace

JobStore::JobStore(const std::filesystem::path& file, std::int64_t now_ms, StoreLimits limits, StoreOpening opening)
    : db_(file), limits_(limits) {
    // WAL with FULL: each commit is synced before the call returns, so an
    // accepted job survives a power cut.
    db_.execute("PRAGMA journal_mode=WAL");
    db_.execute("PRAGMA synchronous=FULL");
    migrate();
    if (opening == StoreOpening::owner) {
        static const std::string recovering = "UPDATE jobs SET state = " + sql_literal(JobState::unknown) +
                                              ", updated_ms = ?1 WHERE state = " + sql_literal(JobState::sending);
        Statement recover(db_, recovering);
        recover.bind(1, now_ms).run();
        recovered_unknown_ = db_.changes();
        purge(now_ms);
    }
    load_totals();
    changed_elsewhere();  // the version as it is now
}

bool JobStore::changed_elsewhere() {
    std::lock_guard lock(mutex_);
    // SQLite changes data_version when another connection commits, not for writes made through
    // this one. Those adjust the totals themselves.
    Statement version(db_, "PRAGMA data_version");
    const std::int64_t now = version.step() ? version.integer(0) : 0;
    if (now == data_version_) return false;
    data_version_ = now;
    load_totals();
    return true;
}

void JobStore::migrate() {
    Statement version(db_, "PRAGMA user_version");
    const std::int64_t current = version.step() ? version.integer(0) : 0;
    // Refuses a newer schema before anything is written to the jobs table. A new database has
    // user_version 0 and goes on to the creation step.
    if (current > SCHEMA_VERSION) {
        throw DatabaseError("la base des travaux vient d'une version plus récente de Vellora (schéma " +
                            std::to_string(current) + ")");
    }
    if (current == SCHEMA_VERSION) return;
    // The table, its indexes and the version number commit together. After a crash in between, the
    // file is still at version 0 and the step can run again from the start.
    Transaction t(db_);
    if (current < 1) {
        db_.execute(
            "CREATE TABLE jobs ("
            " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
            " job_id TEXT NOT NULL UNIQUE,"
            " state TEXT NOT NULL,"
            " attempts INTEGER NOT NULL DEFAULT 0,"
            " last_error TEXT,"
            " created_ms INTEGER NOT NULL,"
            " updated_ms INTEGER NOT NULL,"
            " expires_ms INTEGER NOT NULL,"
            " next_attempt_ms INTEGER NOT NULL,"
            " printer TEXT NOT NULL,"
            " target TEXT NOT NULL,"
            " target_key TEXT NOT NULL,"
            " bytes BLOB,"
            " stored INTEGER NOT NULL,"
            " idempotency_key TEXT,"
            " body_hash TEXT NOT NULL)");
        // Leads with the columns that next_waiting, earliest_expiry and expire_overdue filter on.
        db_.execute("CREATE INDEX jobs_waiting ON jobs (target_key, state, seq)");
        db_.execute("CREATE INDEX jobs_by_state ON jobs (state, seq)");
        db_.execute("CREATE INDEX jobs_by_key ON jobs (idempotency_key, created_ms)");
    }
    db_.execute("PRAGMA user_version = 1");
    t.commit();
}

void JobStore::load_totals() {
    static const std::string counting = "SELECT COUNT(*) FILTER (WHERE " + state_in(StateFlag::finished, false) +
                                        "), COALESCE(SUM(stored), 0) FROM jobs";
    Statement totals(db_, counting);
    totals.step();
    unfinished_ = totals.integer(0);
    stored_bytes_ = totals.integer(1);
}

AddOutcome JobStore::add(const NewJob& job, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    // A service that runs for weeks still forgets old jobs; once an hour is
    // enough and keeps the scan off most inserts.
    if (now_ms - last_purge_ms_ >= PURGE_INTERVAL_MS) purge_locked(now_ms);
    Transaction t(db_);
    if (job.idempotency_key) {
        Statement earlier(db_,
                          "SELECT body_hash, job_id FROM jobs WHERE idempotency_key = ?1 AND created_ms >= ?2"
                          " ORDER BY seq DESC LIMIT 1");
        earlier.bind(1, std::string_view(*job.idempotency_key)).bind(2, now_ms - limits_.idempotency_window_ms);
        if (earlier.step()) {
            if (earlier.text(0) != job.body_hash) return {AddStatus::key_reused, std::nullopt};
            return {AddStatus::repeated, find_locked(earlier.text(1))};
        }
    }
    const auto size = static_cast<std::int64_t>(job.bytes.size());
    if (unfinished_ + 1 > limits_.max_unfinished || stored_bytes_ + size > limits_.max_stored_bytes) {
        return {AddStatus::full, std::nullopt};
    }
    const std::string id = new_job_id();
    static const std::string inserting =
        "INSERT INTO jobs (job_id, state, created_ms, updated_ms, expires_ms, next_attempt_ms, printer, target,"
        " target_key, bytes, stored, idempotency_key, body_hash) VALUES (?1, " +
        sql_literal(JobState::queued) + ", ?2, ?2, ?3, ?2, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
    Statement insert(db_, inserting);
    insert.bind(1, std::string_view(id))
        .bind(2, now_ms)
        .bind(3, now_ms + job.expires_in_ms)
        .bind(4, std::string_view(job.printer))
        .bind(5, std::string_view(job.target))
        .bind(6, std::string_view(job.target_key))
        .bind_blob(7, job.bytes)
        .bind(8, size)
        .bind(9, job.idempotency_key)
        .bind(10, std::string_view(job.body_hash));
    insert.run();
    t.commit();
    ++unfinished_;
    stored_bytes_ += size;
    return {AddStatus::accepted, find_locked(id)};
}

// Callers already hold mutex_, so unlike find this does not lock.
std::optional<JobInfo> JobStore::find_locked(std::string_view job_id) {
    Statement query(db_, "SELECT " JOB_COLUMNS " FROM jobs WHERE job_id = ?1");
    query.bind(1, job_id);
    if (!query.step()) return std::nullopt;
    return read_job(query);
}

std::optional<JobInfo> JobStore::find(std::string_view job_id) {
    std::lock_guard lock(mutex_);
    return find_locked(job_id);
}

std::vector<JobInfo> JobStore::list(std::optional<JobState> state, int limit) {
    std::lock_guard lock(mutex_);
    // A null first parameter switches the state filter off. SQLite treats a negative LIMIT as no
    // limit.
    Statement query(db_, "SELECT " JOB_COLUMNS " FROM jobs WHERE ?1 IS NULL OR state = ?1 ORDER BY seq DESC LIMIT ?2");
    if (state) {
        query.bind(1, name(*state));
    } else {
        query.bind_null(1);
    }
    query.bind(2, static_cast<std::int64_t>(limit));
    std::vector<JobInfo> jobs;
    while (query.step()) jobs.push_back(read_job(query));
    return jobs;
}

CancelOutcome JobStore::cancel(std::string_view job_id, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    auto job = find_locked(job_id);
    if (!job) return {CancelStatus::not_found, std::nullopt};
    if (!has_flag(job->state, StateFlag::cancellable)) return {CancelStatus::too_late, job};
    finish(job_id, JobState::cancelled, std::nullopt, true, now_ms);
    t.commit();
    return {CancelStatus::cancelled, find_locked(job_id)};
}

RetryOutcome JobStore::retry(std::string_view job_id, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    Statement query(db_, "SELECT state, bytes IS NOT NULL, expires_ms - created_ms FROM jobs WHERE job_id = ?1");
    query.bind(1, job_id);
    if (!query.step()) return {RetryStatus::not_found, std::nullopt};
    const auto state = stored_state(query.text(0), job_id);
    const bool has_bytes = query.integer(1) != 0;
    const std::int64_t time_to_live = query.integer(2);
    if (!state || !has_flag(*state, StateFlag::retryable) || !has_bytes) {
        return {RetryStatus::not_retryable, find_locked(job_id)};
    }
    if (unfinished_ + 1 > limits_.max_unfinished) return {RetryStatus::full, find_locked(job_id)};
    static const std::string requeueing = "UPDATE jobs SET state = " + sql_literal(JobState::queued) +
                                          ", next_attempt_ms = ?2, expires_ms = ?2 + ?3, updated_ms = ?2"
                                          " WHERE job_id = ?1";
    Statement update(db_, requeueing);
    update.bind(1, job_id).bind(2, now_ms).bind(3, time_to_live).run();
    t.commit();
    ++unfinished_;
    return {RetryStatus::queued, find_locked(job_id)};
}

std::vector<std::string> JobStore::waiting_targets() {
    std::lock_guard lock(mutex_);
    static const std::string selecting = "SELECT DISTINCT target_key FROM jobs WHERE " + state_in(StateFlag::waiting);
    Statement query(db_, selecting);
    std::vector<std::string> keys;
    while (query.step()) keys.push_back(query.text(0));
    return keys;
}

std::optional<JobInfo> JobStore::next_waiting(std::string_view target_key) {
    std::lock_guard lock(mutex_);
    static const std::string selecting = "SELECT " JOB_COLUMNS " FROM jobs WHERE target_key = ?1 AND " +
                                         state_in(StateFlag::waiting) + " ORDER BY seq LIMIT 1";
    Statement query(db_, selecting);
    query.bind(1, target_key);
    if (!query.step()) return std::nullopt;
    return read_job(query);
}

std::optional<std::int64_t> JobStore::earliest_expiry(std::string_view target_key) {
    std::lock_guard lock(mutex_);
    static const std::string selecting =
        "SELECT MIN(expires_ms) FROM jobs WHERE target_key = ?1 AND " + state_in(StateFlag::waiting);
    Statement query(db_, selecting);
    query.bind(1, target_key);
    if (!query.step() || !query.optional_text(0)) return std::nullopt;
    return query.integer(0);
}

int JobStore::expire_overdue(std::string_view target_key, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    static const std::string selecting =
        "SELECT job_id FROM jobs WHERE target_key = ?1 AND " + state_in(StateFlag::waiting) + " AND expires_ms <= ?2";
    Statement query(db_, selecting);
    query.bind(1, target_key).bind(2, now_ms);
    std::vector<std::string> overdue;
    while (query.step()) overdue.push_back(query.text(0));
    for (const auto& id : overdue) finish(id, JobState::expired, std::nullopt, true, now_ms);
    return static_cast<int>(overdue.size());
}

std::optional<std::string> JobStore::begin_sending(std::string_view job_id, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    static const std::string marking = "UPDATE jobs SET state = " + sql_literal(JobState::sending) +
                                       ", attempts = attempts + 1, updated_ms = ?2 WHERE job_id = ?1 AND " +
                                       state_in(StateFlag::waiting);
    Statement mark(db_, marking);
    mark.bind(1, job_id).bind(2, now_ms).run();
    if (db_.changes() != 1) return std::nullopt;
    Statement bytes(db_, "SELECT bytes FROM jobs WHERE job_id = ?1");
    bytes.bind(1, job_id);
    if (!bytes.step()) return std::nullopt;
    return bytes.blob(0);
}

void JobStore::finish(std::string_view job_id, JobState state, const std::optional<std::string>& reason,
                      bool drop_bytes, std::int64_t now_ms) {
    Statement before(db_, "SELECT state, stored FROM jobs WHERE job_id = ?1");
    before.bind(1, job_id);
    if (!before.step()) return;
    const bool was_unfinished =
        !has_flag(stored_state(before.text(0), job_id).value_or(JobState::unknown), StateFlag::finished);
    const std::int64_t stored = before.integer(1);
    // Bytes that can never print again are dropped at once; failed and
    // unknown jobs keep theirs, so someone can send them again.
    Statement update(db_,
                     "UPDATE jobs SET state = ?2, last_error = COALESCE(?3, last_error), updated_ms = ?4,"
                     " bytes = CASE WHEN ?5 THEN NULL ELSE bytes END,"
                     " stored = CASE WHEN ?5 THEN 0 ELSE stored END WHERE job_id = ?1");
    update.bind(1, job_id).bind(2, name(state)).bind(3, reason).bind(4, now_ms).bind(5, std::int64_t{drop_bytes});
    update.run();
    if (was_unfinished && has_flag(state, StateFlag::finished)) --unfinished_;
    if (drop_bytes) stored_bytes_ -= stored;
}

void JobStore::mark_printed(std::string_view job_id, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    finish(job_id, JobState::printed, std::nullopt, true, now_ms);
}

void JobStore::mark_failed(std::string_view job_id, const std::string& reason, std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    // The bytes stay for a later retry and go on counting towards the storage limit until the job
    // is purged.
    finish(job_id, JobState::failed, reason, false, now_ms);
}

void JobStore::mark_retrying(std::string_view job_id, const std::string& reason, std::int64_t next_attempt_ms,
                             std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    static const std::string marking = "UPDATE jobs SET state = " + sql_literal(JobState::retrying) +
                                       ", last_error = ?2, next_attempt_ms = ?3, updated_ms = ?4"
                                       " WHERE job_id = ?1 AND state = " +
                                       sql_literal(JobState::sending);
    Statement update(db_, marking);
    update.bind(1, job_id).bind(2, std::string_view(reason)).bind(3, next_attempt_ms).bind(4, now_ms).run();
}

int JobStore::purge(std::int64_t now_ms) {
    std::lock_guard lock(mutex_);
    return purge_locked(now_ms);
}

int JobStore::purge_locked(std::int64_t now_ms) {
    last_purge_ms_ = now_ms;
    // NOT IN the unfinished ones, so a row in a state this version does not know goes too.
    static const std::string deleting =
        "DELETE FROM jobs WHERE state NOT IN " + sql_in_list(StateFlag::finished, false) + " AND updated_ms < ?1";
    Statement remove(db_, deleting);
    remove.bind(1, now_ms - limits_.keep_finished_ms).run();
    const int removed = db_.changes();
    if (removed > 0) load_totals();
    return removed;
}

}  // namespace vellora::queue
