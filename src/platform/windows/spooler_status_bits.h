#pragma once
// The winspool status bits of a printer (GetPrinter level 2) and of a job
// (GetJob level 1) read into the spooler seam's terms; apart from the calls
// so that a test can feed it any bits.
#include <windows.h>
#include <winspool.h>

#include <string>

#include "platform/spooler.h"

namespace vellora::platform {

inline SpoolerQueueState queue_state_from_bits(DWORD status, DWORD attributes) {
    SpoolerQueueState queue;
    queue.known = true;
    queue.stopped = (status & (PRINTER_STATUS_PAUSED | PRINTER_STATUS_PENDING_DELETION)) != 0;
    queue.offline = (status & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE)) != 0 ||
                    (attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0;
    queue.paper_out = (status & PRINTER_STATUS_PAPER_OUT) != 0;
    queue.door_open = (status & PRINTER_STATUS_DOOR_OPEN) != 0;
    queue.error = (status & (PRINTER_STATUS_ERROR | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_PAPER_PROBLEM |
                             PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_OUTPUT_BIN_FULL)) != 0;
    queue.detail = "Status=" + std::to_string(status) + " Attributes=" + std::to_string(attributes);
    return queue;
}

inline SpoolerJobPhase job_phase_from_bits(DWORD status) {
    if (status & (JOB_STATUS_ERROR | JOB_STATUS_DELETING | JOB_STATUS_DELETED | JOB_STATUS_PAPEROUT |
                  JOB_STATUS_OFFLINE | JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_USER_INTERVENTION)) {
        return SpoolerJobPhase::failed;
    }
    if (status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) return SpoolerJobPhase::completed;
    return SpoolerJobPhase::waiting;
}

}  // namespace vellora::platform
