#pragma once

#include "escpos/escpos_commands.h"
#include "queue/print_target.h"
#include "base/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

// True when the request carries "Prefer: respond-async" (RFC 7240): the
// print routes then queue the composed job instead of sending it.
bool queue_requested(const httplib::Request& req);

// Stores a composed job for its target and answers 202 with Location:
// /jobs/{id}. Reads `expires_in` (seconds, 1 to 86400, default 600) from the
// body and Idempotency-Key (at most 128 characters) from the headers: the
// same key with the same request within 24 h answers the first job, with
// another request 422. 400 for a bad `expires_in` or key, 503 when the
// queue is full or not open. Throws when the store fails.
void accept_queued_job(const httplib::Request& req, httplib::Response& res, const Json& body, const Bytes& job,
                       const queue::PrintTarget& target);

}  // namespace vellora
