#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "device/status_types.h"
#include "platform/spooler.h"

namespace vellora {

// The spooler's view of a printer, in the shape of the printer's own status
// (source "spooler"): what the queue's state says, null where it says nothing.
PrinterStatus status_from_queue(const platform::SpoolerQueueState& queue);

// Asks the spooler; never throws (a spooler that cannot be asked gives an
// unknown status saying why).
PrinterStatus read_spooler_status(const std::string& printer_name);

// Watches a job the spooler took until it is printed, fails, or `wait` has
// passed, and fills the outcome's state, reason and status: "failed" for an
// aborted job or a queue that cannot print (stopped, paper out...),
// "printed" once the spooler handed the job whole to a printer that reports
// no fault, "unknown" otherwise. Never throws.
void watch_spooler_job(const std::string& printer_name, std::optional<int> job_id, std::chrono::milliseconds wait,
                       DeliveryOutcome& outcome);

}  // namespace vellora
