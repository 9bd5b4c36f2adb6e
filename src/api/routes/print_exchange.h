#pragma once

#include <optional>
#include <string_view>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "jobs/answer.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

struct PrintTarget;

namespace queue {
class PrintQueue;
}  // namespace queue

// What the print routes share on the HTTP side of the print use case.

// The body of a print request (/print and /preview): logs "{log_prefix}, type:
// {type}", answers 400 itself for a missing or empty body ("Aucune donnée
// reçue") and for one that fails validation ("Données invalides" with the
// messages), and then gives nothing. Throws Json::parse_error on JSON that
// does not parse and jobs::BodyNotAnObject on a body that is not an object.
std::optional<Json> read_print_request(const httplib::Request& req, httplib::Response& res,
                                       std::string_view log_prefix);

// True when the request carries "Prefer: respond-async" (RFC 7240): the
// print routes then queue the composed job instead of sending it.
bool queue_requested(const httplib::Request& req);

// Queues a composed job with the request's Idempotency-Key and fingerprint
// (jobs::queue_job) and sends the answer: a 202 with Location: /jobs/{id} and
// Preference-Applied: respond-async. Throws when the store fails.
void accept_queued_job(const httplib::Request& req, httplib::Response& res, queue::PrintQueue* print_queue,
                       const Json& body, const Bytes& job, const PrintTarget& target);

// Sends an answer of the print use case.
void send_answer(httplib::Response& res, const jobs::Answer& answer);

}  // namespace vellora
