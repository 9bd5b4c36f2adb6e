#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "device/print_target.h"
#include "escpos/escpos_commands.h"
#include "jobs/answer.h"

namespace vellora::queue {
class PrintQueue;
}  // namespace vellora::queue

namespace vellora::jobs {

inline constexpr std::string_view QUEUE_UNAVAILABLE = "File d'attente des impressions indisponible";

// What a request to queue says of itself besides its body.
struct QueueRequest {
    std::optional<std::string> idempotency_key;  // its Idempotency-Key, when sent
    std::string fingerprint;                     // request_fingerprint of its route and body
};

// The request as the idempotency check compares it: the route and the body.
std::string request_fingerprint(std::string_view route, std::string_view body_text);

// Stores a composed job for its target: 202 {status: "accepted", job_id,
// state} with the job's id. Reads `expires_in` (seconds, 1 to 86400, default
// 600) from the body; the idempotency key has at most 128 characters: the same
// key with the same request within 24 h answers the first job, with another
// request 422. 400 for a bad `expires_in` or key, 503 when the queue is full
// or none is open (null). Throws when the store fails.
Answer queue_job(queue::PrintQueue* print_queue, const Json& body, const Bytes& job, const PrintTarget& target,
                 const QueueRequest& request);

}  // namespace vellora::jobs
