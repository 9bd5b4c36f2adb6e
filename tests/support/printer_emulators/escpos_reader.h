#pragma once

#include <string_view>

#include "support/printer_emulators/code_tables.h"
#include "support/printer_emulators/printed_job.h"

namespace vellora::testing {

// The ESC/POS printer a job is read on.
struct EscPosPrinter {
    TableNumbering tables = EPSON_NUMBERING;  // what each ESC t n selects
    // Clones that start in Chinese double-byte mode (GB18030) until FS .,
    // and go back to it on ESC @ as one report has it.
    bool chinese_mode_after_init = false;
    // Star printers in ESC/POS emulation read Star's ESC GS t n too, with
    // the same numbering (printer database; not confirmed in Star's manual).
    bool star_code_page_command = false;
};

// What an ESC/POS printer prints for the job, read the way Epson's command
// reference has it: ESC @, ESC t (and ESC GS t where the printer reads it),
// FS . and FS &, ESC a, ESC E, ESC !, GS !,
// LF, ESC d, ESC J, GS v 0 pictures, GS V cuts, ESC p pulses, GS ( k QR codes
// and GS k barcodes (with their GS h, w, H, f settings), the status questions;
// a few settings it passes over (underline, spacing, fonts). Anything else is
// a fault.
PrintedJob read_escpos(std::string_view job, const EscPosPrinter& printer = {});

}  // namespace vellora::testing
