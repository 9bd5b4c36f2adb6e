#pragma once

// The queue page without any toolkit: the service's waiting and failed jobs,
// read from its jobs.db as a second process, and "Réessayer" and "Annuler".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/model/dialog.h"
#include "queue/job_store.h"

namespace vellora::gui {

// The print queue the service keeps in the data folder.
std::filesystem::path jobs_database(const std::filesystem::path& data_dir);

// The jobs the page lists: waiting ones (queued, retrying, being sent) and
// those that need someone (failed, unknown), newest first; at most 100 of each.
struct QueueListing {
    std::vector<queue::JobInfo> jobs;
    std::optional<std::string> error;  // the file could not be read
};
// Reads the file without creating it (no file: no job yet). Never throws.
QueueListing read_queue(const std::filesystem::path& data_dir, std::int64_t now_ms);

std::string job_state_text(queue::JobState state);

// One row: printer, state, attempts, accepted at ("17/12 07:45", local
// time), last error;
// then, unshown, the job's id.
struct QueueRow {
    std::vector<std::string> values;
    bool can_retry = false;
    bool can_cancel = false;
};
QueueRow queue_row(const queue::JobInfo& job);

// "Réessayer" and "Annuler" on the chosen job (by id; none chosen: a
// warning). They write the file as a second process; the service sends a
// job queued again within a second. Never throw.
Dialog retry_queued_job(const std::filesystem::path& data_dir, const std::optional<std::string>& job_id,
                        std::int64_t now_ms);
Dialog cancel_queued_job(const std::filesystem::path& data_dir, const std::optional<std::string>& job_id,
                         std::int64_t now_ms);

}  // namespace vellora::gui
