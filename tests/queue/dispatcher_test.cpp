// The dispatcher over a real store, a scripted sender and a hand-moved clock,
// so retry waits pass without sleeping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "queue/dispatcher.h"
#include "queue/print_queue.h"
#include "support/temp_dir.h"

namespace vellora::queue {
namespace {

constexpr std::int64_t START_MS = 1'800'000'000'000;

// Printers by target description: up, down (refuses) or hanging until released.
class ScriptedPrinters {
public:
    // up must stay first: modes_[target] creates a missing entry with value zero, so a printer
    // that no test has set, such as "bar", is up.
    enum class Mode { up, down, hanging };

    // Wakes the senders held on a hanging printer; each checks its own target again and goes back
    // to waiting if that one still hangs.
    void set(const std::string& target, Mode mode) {
        std::lock_guard lock(mutex_);
        modes_[target] = mode;
        changed_.notify_all();
    }
    // Runs on the dispatcher's threads while the test reads the results. The attempt is recorded
    // before any wait, so calls() also counts one that is still hanging, while printed() holds
    // only those that succeeded.
    SendOutcome send(const std::string& bytes, const std::string& target) {
        std::unique_lock lock(mutex_);
        calls_.push_back(bytes);
        // The wait releases the mutex; holding it would make one hanging printer block the sends
        // to the others inside this fake. The mode is read again afterwards, so a released printer
        // may answer up or down.
        changed_.wait(lock, [&] { return modes_[target] != Mode::hanging; });
        if (modes_[target] == Mode::down) return {SendResult::retry, "Echec impression TCP vers " + target};
        printed_.push_back(bytes);
        return {SendResult::printed, ""};
    }
    // Returns a copy made under the lock, since a worker may add to the list while the test goes
    // through it.
    std::vector<std::string> printed() {
        std::lock_guard lock(mutex_);
        return printed_;
    }
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Mode> modes_;
    std::vector<std::string> calls_;
    std::vector<std::string> printed_;
};

// Polls for about 5 s at most (500 waits of 10 ms), with one last check. The clock is moved by
// hand but the workers are real threads, so their results arrive at no fixed moment.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() : store_(dir_.path() / JOBS_DATABASE_NAME, START_MS) {}

    // The job is stored before submit, so a worker that wakes at once finds it. Using the target
    // as target_key gives each printer name its own queue.
    std::string add(const std::string& target, const std::string& bytes, std::int64_t expires_in_ms = 600'000) {
        NewJob job;
        job.bytes = bytes;
        job.target = target;
        job.target_key = target;
        job.printer = target;
        job.expires_in_ms = expires_in_ms;
        job.body_hash = bytes;
        const std::string id = store_.add(job, now_.load()).job->job_id;
        dispatcher_.submit(target);
        return id;
    }
    JobState state(const std::string& id) { return store_.find(id)->state; }
    bool reaches(const std::string& id, JobState wanted) {
        return eventually([&] { return state(id) == wanted; });
    }
    // attempts counts from the moment a job is marked "sending": wait for the outcome too.
    bool retrying_after(const std::string& id, std::int64_t attempts) {
        // Both conditions are needed: the state alone would already match the wait left by the
        // previous attempt.
        return eventually([&] {
            const auto job = store_.find(id);
            return job->state == JobState::retrying && job->attempts == attempts;
        });
    }
    // The clock moves before the wake-up, so that a worker woken here reads the new time and not
    // the one it was already waiting on.
    void advance(std::int64_t ms) {
        now_ += ms;
        dispatcher_.wake_all();
    }

    testing::TempDir dir_{"vellora-dispatch"};
    JobStore store_;
    ScriptedPrinters printers_;
    // Atomic because the workers read the clock while the test thread moves it.
    std::atomic<std::int64_t> now_{START_MS};
    // Declared last, so it is destroyed first, while the store, printers and clock that its
    // callbacks use still exist.
    Dispatcher dispatcher_{store_, [this](const std::string& b, const std::string& t) { return printers_.send(b, t); },
                           [this] { return now_.load(); }};
};

TEST_F(DispatcherTest, RetriesAfter1Then2Then5ThenEvery15SecondsAndKeepsOrder) {
    printers_.set("cuisine", ScriptedPrinters::Mode::down);
    const auto first = add("cuisine", "ticket 1");
    const auto second = add("cuisine", "ticket 2");

    std::int64_t expected_attempts = 0;
    // Each advance lands exactly on next_attempt_ms, which must already count as due. The tries
    // fall at 0, 1, 3, 8 and 23 s, well inside the 600 s the job may live.
    for (const std::int64_t wait : {1000, 2000, 5000, 15000, 15000}) {
        ++expected_attempts;
        ASSERT_TRUE(retrying_after(first, expected_attempts)) << "attempt " << expected_attempts;
        const auto job = store_.find(first);
        EXPECT_EQ(job->next_attempt_ms - job->updated_ms, wait);
        EXPECT_EQ(job->last_error, "Echec impression TCP vers cuisine");
        advance(wait);
    }
    // Only the first job was tried: the second waits behind it.
    for (const auto& call : printers_.calls()) EXPECT_EQ(call, "ticket 1");
    EXPECT_EQ(state(second), JobState::queued);

    printers_.set("cuisine", ScriptedPrinters::Mode::up);
    // The sixth try, due at 38 s, may have failed before the printer came up; this leaves room for
    // the wait that follows.
    advance(15000);
    ASSERT_TRUE(reaches(second, JobState::printed));
    EXPECT_EQ(state(first), JobState::printed);
    EXPECT_EQ(printers_.printed(), (std::vector<std::string>{"ticket 1", "ticket 2"}));
}

TEST_F(DispatcherTest, OneHangingPrinterNeverDelaysAnother) {
    printers_.set("terrasse", ScriptedPrinters::Mode::hanging);
    const auto stuck = add("terrasse", "T1");
    // Wait until the worker is really held inside send; otherwise the bar jobs could print before
    // anything hangs and prove nothing.
    ASSERT_TRUE(reaches(stuck, JobState::sending));
    const auto a = add("bar", "B1");
    const auto b = add("bar", "B2");
    ASSERT_TRUE(reaches(b, JobState::printed));
    EXPECT_EQ(state(a), JobState::printed);
    EXPECT_EQ(state(stuck), JobState::sending);
    // Without this release the send would not return, and its worker would still be held when the
    // fixture is torn down.
    printers_.set("terrasse", ScriptedPrinters::Mode::up);
    EXPECT_TRUE(reaches(stuck, JobState::printed));
}

TEST_F(DispatcherTest, JobPastItsTimeToLiveExpiresAndNeverPrints) {
    printers_.set("cuisine", ScriptedPrinters::Mode::down);
    // On this clock head ends at 2 s and behind at 3 s. Head fails at 0 s and 1 s, then expires at
    // 2 s, which lets behind make its first try; that fails too and sets the next one for 3 s.
    const auto head = add("cuisine", "midi", 2000);
    const auto behind = add("cuisine", "aussi midi", 3000);
    ASSERT_TRUE(retrying_after(head, 1));
    advance(1000);
    ASSERT_TRUE(retrying_after(head, 2));  // next try at 3 s, past its end
    advance(1000);
    EXPECT_TRUE(reaches(head, JobState::expired));
    ASSERT_TRUE(retrying_after(behind, 1));  // next try at 3 s, its very end
    // The printer now works, so only the time limit can keep the job from printing: reaching the
    // end exactly already counts as expired.
    printers_.set("cuisine", ScriptedPrinters::Mode::up);
    advance(1000);
    EXPECT_TRUE(reaches(behind, JobState::expired));
    EXPECT_TRUE(printers_.printed().empty());
}

TEST_F(DispatcherTest, ResumesWaitingJobsOfAnEarlierRunAndStopsCleanly) {
    NewJob job;
    job.target = job.target_key = job.printer = "caisse";
    job.bytes = "reste d'hier";
    const auto id = store_.add(job, START_MS).job->job_id;  // stored, no worker told

    // Nothing was submitted for this target, so the worker can only come from what the store still
    // holds.
    dispatcher_.resume();
    ASSERT_TRUE(reaches(id, JobState::printed));

    printers_.set("caisse", ScriptedPrinters::Mode::down);
    const auto waiting = add("caisse", "apres l'arret");
    ASSERT_TRUE(retrying_after(waiting, 1));
    dispatcher_.stop();  // the worker is waiting 1 s: stop ends it
    printers_.set("caisse", ScriptedPrinters::Mode::up);
    advance(60'000);
    add("caisse", "refuse apres l'arret");
    // That nothing happens cannot be polled for, so a worker wrongly left running gets a moment to
    // show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(state(waiting), JobState::retrying);
    // One call printed the older job and one failed before the stop; the job added afterwards adds
    // none.
    EXPECT_EQ(printers_.calls().size(), 2u);
}

// The dashboard queues a failed job again in its own connection: no worker
// of the service is told, yet the job leaves.
TEST(PrintQueueWatch, SendsAJobThatAnotherProcessQueuedAgain) {
    testing::TempDir dir{"vellora-queue-watch"};
    std::atomic<int> calls{0};
    PrintQueue queue(
        dir.path(),
        [&](const std::string&, const std::string&) {
            return ++calls == 1 ? SendOutcome{SendResult::failed, "papier épuisé"}
                                : SendOutcome{SendResult::printed, ""};
        },
        system_now_ms, std::chrono::milliseconds(20));
    NewJob job;
    job.target = job.target_key = job.printer = "cuisine";
    job.bytes = "ticket";
    const auto id = queue.store().add(job, queue.now_ms()).job->job_id;
    queue.dispatcher().submit(job.target_key);
    ASSERT_TRUE(eventually([&] { return queue.store().find(id)->state == JobState::failed; }));

    JobStore dashboard(dir.path() / JOBS_DATABASE_NAME, system_now_ms(), {}, StoreOpening::second_process);
    ASSERT_EQ(dashboard.retry(id, system_now_ms()).status, RetryStatus::queued);
    EXPECT_TRUE(eventually([&] { return queue.store().find(id)->state == JobState::printed; }));
    EXPECT_EQ(calls.load(), 2);
}

}  // namespace
}  // namespace vellora::queue
