#include "api/http/worker_pool.h"

#include <utility>
#include <vector>

namespace vellora {

WorkerPool::WorkerPool(std::size_t min_threads, std::size_t max_threads, std::chrono::milliseconds idle_timeout,
                       std::function<void()> on_saturated)
    : min_threads_(min_threads),
      max_threads_(max_threads < 1 ? 1 : max_threads),
      idle_timeout_(idle_timeout),
      on_saturated_(std::move(on_saturated)) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < min_threads_ && i < max_threads_; ++i) spawn_locked();
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::spawn_locked() {
    threads_.emplace_back();
    auto self = std::prev(threads_.end());
    *self = std::thread([this, self] { work(self); });
}

void WorkerPool::join_retired_locked(std::unique_lock<std::mutex>& lock) {
    if (retired_.empty()) return;
    std::list<std::thread> done;
    done.swap(retired_);
    lock.unlock();
    for (auto& t : done) t.join();
    lock.lock();
}

void WorkerPool::enqueue(std::function<void()> fn) {
    std::unique_lock lock(mutex_);
    join_retired_locked(lock);
    jobs_.push_back(std::move(fn));
    // Saturated: no idle worker is left for this task and no new one may start.
    bool saturated = false;
    if (idle_ < jobs_.size()) {
        if (threads_.size() < max_threads_) {
            spawn_locked();
        } else {
            saturated = true;
        }
    }
    wake_.notify_one();
    lock.unlock();
    if (saturated && on_saturated_) on_saturated_();
}

void WorkerPool::work(std::list<std::thread>::iterator self) {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        const bool woken = wake_.wait_for(lock, idle_timeout_, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (!jobs_.empty()) {
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A task's failure must not take the worker (and the server) down.
            }
            lock.lock();
            continue;
        }
        if (stopping_) return;
        if (!woken && threads_.size() > min_threads_) {
            // Hand our own thread object over to be joined by someone else.
            retired_.splice(retired_.end(), threads_, self);
            return;
        }
    }
}

void WorkerPool::shutdown() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    std::list<std::thread> all;
    all.splice(all.end(), threads_);
    all.splice(all.end(), retired_);
    lock.unlock();
    for (auto& t : all)
        if (t.joinable()) t.join();
}

std::size_t WorkerPool::thread_count() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

}  // namespace vellora
