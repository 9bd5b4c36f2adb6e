#include "queue/job_state.h"

#include <array>
#include <cstddef>

namespace vellora::queue {

namespace {

using S = JobState;

// Cancelling is allowed exactly while the dispatcher could still take the
// job; failed and unknown jobs kept their bytes, so they can go again.
constexpr std::array<JobStateRow, 8> JOB_STATE_TABLE = {{
    {.state = S::queued, .name = "queued", .label = "En attente", .waiting = true, .cancellable = true},
    {.state = S::sending, .name = "sending", .label = "En cours d'envoi"},
    {.state = S::retrying, .name = "retrying", .label = "Nouvel essai prévu", .waiting = true, .cancellable = true},
    {.state = S::printed, .name = "printed", .label = "Imprimé", .finished = true},
    {.state = S::failed, .name = "failed", .label = "En échec", .finished = true, .retryable = true},
    {.state = S::expired, .name = "expired", .label = "Expiré", .finished = true},
    {.state = S::cancelled, .name = "cancelled", .label = "Annulé", .finished = true},
    {.state = S::unknown, .name = "unknown", .label = "Sortie inconnue", .finished = true, .retryable = true},
}};

// Lookups index the table by the enum, and names are pasted into SQL
// between quotes: both hold only if every row is in place and plain.
constexpr bool table_is_sound() {
    for (std::size_t i = 0; i < JOB_STATE_TABLE.size(); ++i) {
        const JobStateRow& row = JOB_STATE_TABLE[i];
        if (static_cast<std::size_t>(row.state) != i || row.name.empty()) return false;
        for (const char c : row.name) {
            if (c < 'a' || c > 'z') return false;
        }
        if (row.waiting && row.finished) return false;
    }
    return JOB_STATE_TABLE.back().state == JobState::unknown;
}
static_assert(table_is_sound());

bool flag_of(const JobStateRow& row, StateFlag flag) {
    switch (flag) {
        case StateFlag::waiting: return row.waiting;
        case StateFlag::finished: return row.finished;
        case StateFlag::cancellable: return row.cancellable;
        case StateFlag::retryable: return row.retryable;
    }
    return false;
}

}  // namespace

std::span<const JobStateRow> job_states() { return JOB_STATE_TABLE; }

const JobStateRow& state_row(JobState state) { return JOB_STATE_TABLE[static_cast<std::size_t>(state)]; }

bool has_flag(JobState state, StateFlag flag) { return flag_of(state_row(state), flag); }

std::string_view state_name(JobState state) { return state_row(state).name; }

std::optional<JobState> parse_state(std::string_view name) {
    for (const JobStateRow& row : JOB_STATE_TABLE) {
        if (row.name == name) return row.state;
    }
    return std::nullopt;
}

std::string state_name_list() {
    std::string list;
    for (const JobStateRow& row : JOB_STATE_TABLE) {
        if (!list.empty()) list += ", ";
        list += row.name;
    }
    return list;
}

std::string sql_in_list(StateFlag flag, bool value) {
    std::string list;
    for (const JobStateRow& row : JOB_STATE_TABLE) {
        if (flag_of(row, flag) != value) continue;
        list += list.empty() ? "(" : ", ";
        list += sql_literal(row.state);
    }
    // SQLite takes "()" as the empty set.
    return list.empty() ? "()" : list + ")";
}

std::string sql_literal(JobState state) {
    std::string literal = "'";
    literal += state_name(state);
    literal += '\'';
    return literal;
}

}  // namespace vellora::queue
