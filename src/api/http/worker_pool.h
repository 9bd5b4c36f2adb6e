#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace vellora {

// The server's task queue: a connection never waits for another to finish.
// A new thread starts whenever every worker is busy (up to max_threads, past
// which connections queue); idle workers above min_threads retire after
// idle_timeout. So a 30-second Bluetooth scan, a slow printer or a client that
// keeps its connection open holds only its own thread. When a task has to
// queue because every worker is taken, on_saturated runs (outside the pool's
// lock): the server sheds an idle connection there so the queue drains.
class WorkerPool final : public httplib::TaskQueue {
public:
    WorkerPool(std::size_t min_threads, std::size_t max_threads, std::chrono::milliseconds idle_timeout,
               std::function<void()> on_saturated = {});
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> fn) override;
    // Runs the queued tasks, then joins every worker.
    void shutdown() override;

    std::size_t thread_count() const;

private:
    void work(std::list<std::thread>::iterator self);
    void spawn_locked();
    void join_retired_locked(std::unique_lock<std::mutex>& lock);

    const std::size_t min_threads_;
    const std::size_t max_threads_;
    const std::chrono::milliseconds idle_timeout_;
    const std::function<void()> on_saturated_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::list<std::thread> threads_;
    std::list<std::thread> retired_;  // finished workers, joined later
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace vellora
