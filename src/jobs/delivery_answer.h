#pragma once

#include <string>

#include "device/delivery.h"
#include "base/json.h"

namespace httplib {
struct Response;
}  // namespace httplib

namespace vellora {

// True when the print request's member "confirm_delivery" is true (nothing else asks).
bool confirm_delivery_asked(const Json& body);

// The answer of a print route. Without a confirmation: 200 with `success`,
// or 500 {status: "error", message: failure_message} when the job was not
// sent, as the routes always answered. With one: a job not sent or a
// delivery that failed gets 500 {status, message: failure_message, delivery},
// any other outcome 200 with `success` and its `delivery`.
void send_print_answer(httplib::Response& res, bool sent, const DeliveryOutcome* confirmation,
                       const std::string& failure_message, Json success);

}  // namespace vellora
