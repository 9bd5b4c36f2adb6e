#include "queue/print_queue.h"

#include <atomic>

#include "utils/config.h"

namespace vellora::queue {

namespace {

std::atomic<PrintQueue*> active{nullptr};

}  // namespace

PrintQueue::PrintQueue(const std::filesystem::path& data_dir, JobSender sender, Clock clock)
    : clock_(std::move(clock)),
      store_(data_dir / JOBS_DATABASE_NAME, clock_()),
      dispatcher_(store_, std::move(sender), clock_) {
    if (store_.recovered_unknown() > 0) {
        logger().warning(std::to_string(store_.recovered_unknown()) +
                         " travail(s) d'impression en cours d'envoi à l'arrêt précédent : état « unknown », non "
                         "renvoyé(s)");
    }
    dispatcher_.resume();
}

PrintQueue::~PrintQueue() { dispatcher_.stop(); }

PrintQueue* active_print_queue() { return active.load(); }

ScopedActivePrintQueue::ScopedActivePrintQueue(PrintQueue& queue) : previous_(active.exchange(&queue)) {}

ScopedActivePrintQueue::~ScopedActivePrintQueue() { active.store(previous_); }

}  // namespace vellora::queue
