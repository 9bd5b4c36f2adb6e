#include "gui/model/queue_model.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/local_time.h"
#include "queue/job_state.h"

namespace vellora::gui {

namespace fs = std::filesystem;

fs::path jobs_database(const fs::path& data_dir) { return data_dir / queue::JOBS_DATABASE_NAME; }

namespace {

using queue::JobState;

constexpr int LISTED_PER_STATE = 100;

std::string queue_unreadable(const std::string& why) {
    return std::string("La file d'attente (") + queue::JOBS_DATABASE_NAME + ") est illisible : " + why;
}

// Opens the file as a second process, or says why not; no file: nothing to act on.
template <class Action>
Dialog on_queue(const fs::path& data_dir, const std::optional<std::string>& job_id, std::int64_t now_ms,
                const char* what, Action action) {
    if (!job_id) {
        return warning_dialog("Aucune sélection", std::string("Veuillez sélectionner un travail à ") + what + ".");
    }
    std::error_code ec;
    if (!fs::exists(jobs_database(data_dir), ec)) return error_dialog("Travail introuvable.");
    try {
        queue::JobStore store(jobs_database(data_dir), now_ms, {}, queue::StoreOpening::second_process);
        return action(store);
    } catch (const std::exception& e) {
        return error_dialog(queue_unreadable(e.what()));
    }
}

// "17/12 07:45": jobs are kept a week at most, so the year says nothing.
std::string day_and_minute(std::int64_t ms) {
    const std::tm t = platform::local_time(static_cast<std::time_t>(ms / 1000));
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_hour, t.tm_min);
    return text;
}

}  // namespace

QueueListing read_queue(const fs::path& data_dir, std::int64_t now_ms) {
    QueueListing listing;
    std::error_code ec;
    if (!fs::exists(jobs_database(data_dir), ec)) return listing;
    try {
        queue::JobStore store(jobs_database(data_dir), now_ms, {}, queue::StoreOpening::second_process);
        for (const auto& row : queue::job_states()) {
            if (row.finished && !row.retryable) continue;
            for (auto& job : store.list(row.state, LISTED_PER_STATE)) listing.jobs.push_back(std::move(job));
        }
    } catch (const std::exception& e) {
        listing.error = queue_unreadable(e.what());
        listing.jobs.clear();
    }
    std::stable_sort(listing.jobs.begin(), listing.jobs.end(),
                     [](const auto& a, const auto& b) { return a.created_ms > b.created_ms; });
    return listing;
}

std::string job_state_text(JobState state) { return std::string(queue::state_row(state).label); }

QueueRow queue_row(const queue::JobInfo& job) {
    return {{job.printer, job_state_text(job.state), std::to_string(job.attempts), day_and_minute(job.created_ms),
             job.last_error.value_or(""), job.job_id},
            queue::has_flag(job.state, queue::StateFlag::retryable),
            queue::has_flag(job.state, queue::StateFlag::cancellable)};
}

Dialog retry_queued_job(const fs::path& data_dir, const std::optional<std::string>& job_id, std::int64_t now_ms) {
    return on_queue(data_dir, job_id, now_ms, "réessayer", [&](queue::JobStore& store) {
        const auto outcome = store.retry(*job_id, now_ms);
        switch (outcome.status) {
            case queue::RetryStatus::queued:
                return information_dialog("Travail relancé",
                                          "Le travail pour " + outcome.job->printer +
                                              " est de nouveau dans la file d'attente.\n"
                                              "Le service Vellora l'envoie dès que l'imprimante le prend.");
            case queue::RetryStatus::not_found: return error_dialog("Travail introuvable.");
            case queue::RetryStatus::full:
                return error_dialog("La file d'attente est pleine : le travail n'a pas été relancé.");
            case queue::RetryStatus::not_retryable: break;
        }
        return error_dialog("Seul un travail en échec ou de sortie inconnue peut être réessayé (celui-ci est « " +
                            job_state_text(outcome.job->state) + " »).");
    });
}

Dialog cancel_queued_job(const fs::path& data_dir, const std::optional<std::string>& job_id, std::int64_t now_ms) {
    return on_queue(data_dir, job_id, now_ms, "annuler", [&](queue::JobStore& store) {
        const auto outcome = store.cancel(*job_id, now_ms);
        switch (outcome.status) {
            case queue::CancelStatus::cancelled:
                return information_dialog("Travail annulé", "Le travail pour " + outcome.job->printer +
                                                                " est annulé : il ne sera pas imprimé.");
            case queue::CancelStatus::not_found: return error_dialog("Travail introuvable.");
            case queue::CancelStatus::too_late: break;
        }
        return error_dialog("Ce travail a déjà été envoyé à l'imprimante (« " + job_state_text(outcome.job->state) +
                            " ») : il ne peut plus être annulé.");
    });
}

}  // namespace vellora::gui
