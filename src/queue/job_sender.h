#pragma once

#include <functional>
#include <string>

namespace vellora::queue {

// What one attempt to hand a job's bytes to its printer came to.
enum class SendResult {
    printed,  // the printer (or spooler) took every byte
    failed,   // can never succeed (the target cannot be read): not retried
    retry,    // refused, offline, out of paper, spooler error: tried again later
};

struct SendOutcome {
    SendResult result = SendResult::retry;
    std::string reason;  // French, for last_error and the log; empty when printed
};

// Sends `bytes` to the device described by `target` (the JSON text stored
// with the job). Never throws. The queue only knows this signature, so the
// printer functions behind it can be swapped for another delivery layer.
using JobSender = std::function<SendOutcome(const std::string& bytes, const std::string& target)>;

}  // namespace vellora::queue
