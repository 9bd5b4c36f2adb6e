#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "api/http/worker_pool.h"

namespace vellora {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) for a condition that other threads make true.
template <typename Pred>
bool eventually(Pred pred) {
    // 500 rounds of 10 ms: about 5 s before giving up.
    for (int i = 0; i < 500; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return pred();
}

TEST(WorkerPool, GrowsPastEveryBusyWorkerThenShrinksWhenIdle) {
    WorkerPool pool(1, 64, 50ms);
    std::mutex mutex;
    std::condition_variable cv;
    int running = 0;
    bool release = false;
    for (int i = 0; i < 20; ++i) {
        pool.enqueue([&] {
            std::unique_lock lock(mutex);
            ++running;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock lock(mutex);
        // All twenty block at once: none waits for another to finish.
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return running == 20; })) << running;
    }
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE(eventually([&] { return pool.thread_count() == 1; })) << pool.thread_count();
    std::atomic<int> later{0};
    pool.enqueue([&] { ++later; });
    EXPECT_TRUE(eventually([&] { return later == 1; }));
}

TEST(WorkerPool, CapQueuesAndShutdownRunsWhatIsQueued) {
    std::atomic<int> done{0};
    std::atomic<int> peak{0};
    std::atomic<int> now{0};
    {
        WorkerPool pool(0, 2, 1s);
        for (int i = 0; i < 10; ++i) {
            pool.enqueue([&] {
                const int n = ++now;
                int p = peak.load();
                // A failed exchange reloads p, so the loop ends once p is at least n. With n = 2
                // and p = 1 it stores 2, unless another task stored 2 first.
                while (n > p && !peak.compare_exchange_weak(p, n)) {
                }
                std::this_thread::sleep_for(5ms);
                --now;
                ++done;
            });
        }
        pool.shutdown();
    }
    EXPECT_EQ(done, 10);
    EXPECT_LE(peak, 2);
}

// The server sheds an idle connection each time a connection has to queue.
TEST(WorkerPool, ReportsEachTaskThatMustWaitForABusyWorker) {
    std::atomic<int> saturated{0};
    std::mutex mutex;
    std::condition_variable cv;
    int running = 0;
    bool release = false;
    auto blocking = [&] {
        std::unique_lock lock(mutex);
        ++running;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    };
    {
        WorkerPool pool(0, 2, 1s, [&] { ++saturated; });
        pool.enqueue(blocking);
        pool.enqueue(blocking);
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return running == 2; }));
        }
        EXPECT_EQ(saturated, 0) << "a worker could still start";
        pool.enqueue(blocking);
        pool.enqueue(blocking);
        // Checked with no wait: the callback must have run by the time enqueue returns.
        EXPECT_EQ(saturated, 2);
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        cv.notify_all();
        pool.shutdown();
    }
    // Tasks never lower this count, so it totals those that started: 2 before the release and 2
    // from the queue.
    EXPECT_EQ(running, 4);
}

}  // namespace
}  // namespace vellora
