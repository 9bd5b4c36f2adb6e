#pragma once

#include <functional>
#include <string>

#include "base/json.h"
#include "device/delivery.h"
#include "jobs/answer.h"

namespace vellora::jobs {

// Sends a composed job now and gives the print route's answer. `send` sends it
// and says whether it was sent; it gets where to put the delivery's outcome
// when the request's "confirm_delivery" is true (nothing else asks), else null.
// Without a confirmation: 200 with `success`, or 500 with failure_message when
// the job was not sent, as the routes always answered. With one: a job not
// sent or a delivery that failed gets 500 {status, message: failure_message,
// delivery}, any other outcome 200 with `success` and its `delivery`.
Answer send_now(const Json& body, const std::function<bool(DeliveryOutcome*)>& send, const std::string& failure_message,
                Json success);

}  // namespace vellora::jobs
