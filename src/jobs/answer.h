#pragma once

#include <string>
#include <utility>

#include "base/json.h"

namespace vellora::jobs {

// What a print request is answered, for its route to send: a status code and
// a JSON body, or only the message of a refusal or failure, which the route
// sends as {status: "error", message}.
struct Answer {
    int status = 200;
    Json body;
    std::string error;          // not empty: the answer is this error, not `body`
    std::string queued_job_id;  // a job queued (202), which the route's Location names
};

inline Answer error_answer(int status, std::string message) { return {status, Json(), std::move(message), {}}; }

}  // namespace vellora::jobs
