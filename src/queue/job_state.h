#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellora::queue {

// "sending" is written durably before a job's bytes leave; a job found in it
// at the next start had its bytes handed over (or about to be) when the
// process died, and becomes "unknown" rather than being sent twice.
enum class JobState { queued, sending, retrying, printed, failed, expired, cancelled, unknown };

// What the store, the dispatcher and the dashboard ask of a state.
enum class StateFlag {
    waiting,      // the dispatcher may take it
    finished,     // no attempt comes any more; purged after the keeping time
    cancellable,  // its bytes have not been handed over
    retryable,    // needs someone: it can be queued again while it keeps its bytes
};

struct JobStateRow {
    JobState state;
    std::string_view name;   // as stored in the file and shown by the API
    std::string_view label;  // shown to people on the dashboard
    bool waiting = false;
    bool finished = false;
    bool cancellable = false;
    bool retryable = false;
};

// Every state, in the order of the enum. A new state is one row there.
std::span<const JobStateRow> job_states();
const JobStateRow& state_row(JobState state);
bool has_flag(JobState state, StateFlag flag);

std::string_view state_name(JobState state);
std::optional<JobState> parse_state(std::string_view name);
// "queued, sending, ...", every name in table order.
std::string state_name_list();

// "('queued', 'retrying')": the states whose flag is `value`, for SQL `IN`.
std::string sql_in_list(StateFlag flag, bool value = true);
// "'queued'".
std::string sql_literal(JobState state);

}  // namespace vellora::queue
