#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "queue/dispatcher.h"
#include "queue/job_store.h"

namespace vellora::queue {

// The service's queue: the store in the data folder and its dispatcher.
// Opening resumes every waiting job; going away stops the workers once the
// attempts under way are over. Jobs another process (the dashboard) queues
// again are noticed within `watch_interval` and sent.
class PrintQueue {
public:
    PrintQueue(const std::filesystem::path& data_dir, JobSender sender, Clock clock = system_now_ms,
               std::chrono::milliseconds watch_interval = std::chrono::seconds(1));
    ~PrintQueue();
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

    JobStore& store() { return store_; }
    Dispatcher& dispatcher() { return dispatcher_; }
    std::int64_t now_ms() const { return clock_(); }

private:
    void watch_other_processes(std::chrono::milliseconds interval);

    Clock clock_;
    JobStore store_;
    Dispatcher dispatcher_;
    std::mutex watch_mutex_;
    std::condition_variable watch_stop_;
    bool stopping_ = false;
    std::thread watcher_;
};

}  // namespace vellora::queue
