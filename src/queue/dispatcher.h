#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "queue/job_sender.h"
#include "queue/job_store.h"

namespace vellora::queue {

// Milliseconds since 1970 (UTC); tests give their own.
using Clock = std::function<std::int64_t()>;
std::int64_t system_now_ms();

// Wait before the next attempt after `failed_attempts` failures: 1 s, 2 s,
// 5 s, then every 15 s.
std::int64_t retry_delay_ms(std::int64_t failed_attempts);

// Sends the store's waiting jobs: one worker thread per printer (target
// key), so a dead printer only holds up its own jobs, which leave in the
// order they were accepted. A worker sleeps while its printer has nothing
// left, so there is one thread per printer that had a job since the start.
class Dispatcher {
public:
    Dispatcher(JobStore& store, JobSender sender, Clock clock = system_now_ms);
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Starts a worker for every printer with waiting jobs (after a restart).
    void resume();
    // A job for this printer was stored: its worker starts or wakes up.
    void submit(const std::string& target_key);
    // Every worker looks at its jobs again (a test clock moved on).
    void wake_all();
    // Lets attempts under way finish, then ends every worker. Idempotent.
    void stop();

private:
    struct Worker {
        std::thread thread;
        std::uint64_t generation = 0;  // bumped by each wake-up
    };
    void run(const std::string& key, Worker& worker);
    // One step of the worker: the time to wait in ms, 0 to go on at once, -1
    // when the printer has nothing left.
    std::int64_t work_once(const std::string& key);
    void attempt(const JobInfo& job, std::int64_t now);

    JobStore& store_;
    JobSender sender_;
    Clock clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, std::unique_ptr<Worker>> workers_;
};

}  // namespace vellora::queue
