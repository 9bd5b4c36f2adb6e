#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "base/paper.h"
#include "escpos/escpos_commands.h"
#include "escpos/printer_profile.h"

namespace vellora {

struct StarLineJob {
    Bytes bytes;
    // Units of the ESC/POS job with no Star counterpart, left out: status
    // questions, unknown commands, codes the printer does not draw itself.
    int dropped_units = 0;
};

// The same receipt as a composed ESC/POS job, in Star Line Mode for
// `printer` on `paper`. `job_tables` is the table numbering the job's ESC t
// was written with (the profile it was composed for): its page is selected
// again by Star's number. Text bytes pass as they are; pictures are placed
// across the paper's dots; QR codes and barcodes the job sends for the
// printer to draw go out in Star's commands when the profile draws them.
// Never an ESC/POS command in the result. Never throws (except when memory
// runs out).
StarLineJob star_line_job(std::string_view escpos_job, std::span<const CodePageNumber> job_tables,
                          const PrinterProfile& printer, Paper paper);

// What the two Star encoders read alike in an ESC/POS job.

// The cuts a job makes at one place of the paper: GS V commands one after
// the other (the job closing sends a full and a partial cut, for printers
// that know only one of them).
struct CutPlace {
    int commands = 0;
    int unknown = 0;    // GS V m with an m we do not know
    bool full = false;  // one of them is a full cut
    bool feed = false;  // one of them feeds to the cutter first (GS V 65, 66)
    int feed_dots = 0;  // and then by that many dots more
};

// The cuts from job[at] on, `at` moved past them; nothing when the unit at
// job[at] is no cut.
std::optional<CutPlace> read_cut_place(std::string_view job, std::size_t& at);

// ESC p m t1 t2 (its parameters: pin 2 or 5, on and off in 2 ms units) in
// the printer's own drawer command.
Bytes drawer_pulse(const PrinterProfile& printer, std::string_view esc_p_parameters);

}  // namespace vellora
