#include "queue/print_queue.h"

#include <exception>

#include "utils/log.h"

namespace vellora::queue {

PrintQueue::PrintQueue(const std::filesystem::path& data_dir, JobSender sender, Clock clock,
                       std::chrono::milliseconds watch_interval)
    : clock_(std::move(clock)),
      store_(data_dir / JOBS_DATABASE_NAME, clock_()),
      dispatcher_(store_, std::move(sender), clock_) {
    if (store_.recovered_unknown() > 0) {
        logger().warning(std::to_string(store_.recovered_unknown()) +
                         " travail(s) d'impression en cours d'envoi à l'arrêt précédent : état « unknown », non "
                         "renvoyé(s)");
    }
    dispatcher_.resume();
    watcher_ = std::thread([this, watch_interval] { watch_other_processes(watch_interval); });
}

PrintQueue::~PrintQueue() {
    {
        std::lock_guard lock(watch_mutex_);
        stopping_ = true;
    }
    watch_stop_.notify_all();
    watcher_.join();
    dispatcher_.stop();
}

void PrintQueue::watch_other_processes(std::chrono::milliseconds interval) {
    std::unique_lock lock(watch_mutex_);
    while (!watch_stop_.wait_for(lock, interval, [this] { return stopping_; })) {
        // The mutex guards only stopping_, so it is dropped during database work and the
        // destructor can set the flag without waiting for SQLite.
        lock.unlock();
        try {
            // A worker only wakes for jobs stored in this process.
            if (store_.changed_elsewhere()) dispatcher_.resume();
        } catch (const std::exception& e) {
            logger().error(std::string("File d'attente : erreur de la base des travaux : ") + e.what());
        }
        lock.lock();
    }
}

}  // namespace vellora::queue
