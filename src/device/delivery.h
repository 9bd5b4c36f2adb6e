#pragma once

#include <chrono>
#include <string>

#include "base/json.h"
#include "device/print_target.h"
#include "device/status_types.h"
#include "escpos/escpos_commands.h"

namespace vellora {

// How long a confirmed delivery may wait for its outcome.
inline constexpr std::chrono::milliseconds DELIVERY_WAIT{std::chrono::seconds(15)};

// {state, reason, status} of a confirmed delivery.
Json delivery_json(const DeliveryOutcome& outcome);

// Sends the whole job to the target and, with `confirm`, finds out within
// `wait` whether it came out: on a two-way link the printer's status is asked
// on the same link once every byte of the job is sent (never in between);
// through the spooler, the queue and the job are watched. "failed" only for a
// known failure, "unknown" when nothing can tell. Never throws; a failed send
// is logged by the caller, which knows its own texts.
DeliveryOutcome deliver(const PrintTarget& target, const Bytes& job, bool confirm,
                        std::chrono::milliseconds wait = DELIVERY_WAIT);

// The outcome of a job that could not even be sent: failed for `reason`.
DeliveryOutcome deliver_impossible(const std::string& reason);

}  // namespace vellora
