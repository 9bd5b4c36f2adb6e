#pragma once

#include <string>

#include "queue/job_sender.h"

namespace vellora {

// The queue's sender over the transports: reads the stored target (any form
// a version stored) and sends as the request that queued the job would
// have. The transports say only whether the job went out, so every refusal
// is worth another try; a job the printer took but reports it cannot print
// is tried again too; a target that cannot be read fails for good.
queue::SendOutcome send_queued_job(const std::string& bytes, const std::string& target);

}  // namespace vellora
