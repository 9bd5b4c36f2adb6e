#include "queue/dispatcher.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "utils/log.h"

namespace vellora::queue {

namespace {

// After a database failure a worker tries again this much later.
constexpr std::int64_t STORE_TROUBLE_WAIT_MS = 5000;

}  // namespace

std::int64_t system_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t retry_delay_ms(std::int64_t failed_attempts) {
    if (failed_attempts <= 1) return 1000;
    if (failed_attempts == 2) return 2000;
    if (failed_attempts == 3) return 5000;
    return 15000;
}

Dispatcher::Dispatcher(JobStore& store, JobSender sender, Clock clock)
    : store_(store), sender_(std::move(sender)), clock_(std::move(clock)) {}

Dispatcher::~Dispatcher() { stop(); }

void Dispatcher::resume() {
    for (const auto& key : store_.waiting_targets()) submit(key);
}

void Dispatcher::submit(const std::string& target_key) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    auto& slot = workers_[target_key];
    if (slot) {
        ++slot->generation;
        wake_.notify_all();
        return;
    }
    slot = std::make_unique<Worker>();
    Worker& worker = *slot;
    // The Worker sits on the heap and is destroyed after its thread is joined, so the reference
    // stays valid when the map changes; the key is copied because the caller's string may go
    // first.
    worker.thread = std::thread([this, target_key, &worker] { run(target_key, worker); });
}

void Dispatcher::wake_all() {
    std::lock_guard lock(mutex_);
    for (auto& [key, worker] : workers_) ++worker->generation;
    wake_.notify_all();
}

void Dispatcher::stop() {
    std::map<std::string, std::unique_ptr<Worker>> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        // Joining happens outside the mutex, which the workers need in order to leave run. A
        // second call finds an empty map.
        workers.swap(workers_);
    }
    for (auto& [key, worker] : workers) {
        if (worker->thread.joinable()) worker->thread.join();
    }
}

void Dispatcher::run(const std::string& key, Worker& worker) {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::uint64_t seen = worker.generation;
        lock.unlock();
        const std::int64_t wait_ms = work_once(key);
        lock.lock();
        if (stopping_ || wait_ms == 0 || worker.generation != seen) continue;
        const auto woken = [&] { return stopping_ || worker.generation != seen; };
        if (wait_ms < 0) {
            wake_.wait(lock, woken);  // nothing left: sleeps until the next job
        } else {
            wake_.wait_for(lock, std::chrono::milliseconds(wait_ms), woken);
        }
    }
}

std::int64_t Dispatcher::work_once(const std::string& key) {
    try {
        const std::int64_t now = clock_();
        if (const int expired = store_.expire_overdue(key, now); expired > 0) {
            logger().warning(std::to_string(expired) + " travail(s) d'impression expiré(s) sans avoir été imprimé(s)");
        }
        const auto job = store_.next_waiting(key);
        if (!job) return -1;
        if (job->next_attempt_ms <= now) {
            attempt(*job, now);
            return 0;
        }
        const std::int64_t until =
            std::min(job->next_attempt_ms, store_.earliest_expiry(key).value_or(job->expires_ms));
        return std::max<std::int64_t>(until - now, 1);
    } catch (const std::exception& e) {
        logger().error(std::string("File d'attente : erreur de la base des travaux : ") + e.what());
        return STORE_TROUBLE_WAIT_MS;
    }
}

void Dispatcher::attempt(const JobInfo& job, std::int64_t now) {
    const auto bytes = store_.begin_sending(job.job_id, now);
    if (!bytes) return;  // cancelled or expired meanwhile
    SendOutcome outcome;
    try {
        outcome = sender_(*bytes, job.target);
    } catch (const std::exception& e) {
        outcome = {SendResult::retry, e.what()};
    }
    // Read again because sending takes time: the retry delay counts from the end of the attempt.
    const std::int64_t after = clock_();
    const std::string name = "Travail " + job.job_id + " (" + job.printer + ")";
    switch (outcome.result) {
        case SendResult::printed:
            store_.mark_printed(job.job_id, after);
            logger().info(name + " imprimé");
            break;
        case SendResult::failed:
            store_.mark_failed(job.job_id, outcome.reason, after);
            logger().error(name + " en échec : " + outcome.reason);
            break;
        case SendResult::retry: {
            // `job` was read before begin_sending raised the stored count, so 1 is added for this
            // attempt: a first failure gives 0 + 1 and waits 1000 ms.
            const std::int64_t delay = retry_delay_ms(job.attempts + 1);
            store_.mark_retrying(job.job_id, outcome.reason, after + delay, after);
            logger().warning(name + " : nouvel essai dans " + std::to_string(delay / 1000) + " s (" + outcome.reason +
                             ")");
            break;
        }
    }
}

}  // namespace vellora::queue
