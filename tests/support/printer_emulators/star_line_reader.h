#pragma once

#include <string_view>

#include "support/printer_emulators/code_tables.h"
#include "support/printer_emulators/printed_job.h"

namespace vellora::testing {

struct StarLinePrinter {
    TableNumbering tables = STAR_NUMBERING;  // what each ESC GS t n selects
};

// What a Star printer in Line Mode prints for the job, read as Star's Line
// Mode manual has it: ESC @ and CAN, ESC GS t, ESC E / ESC F, ESC i, ESC W,
// ESC h, SO / DC4 and ESC SO / ESC DC4, ESC GS a, LF, ESC a n (a feed, not an
// alignment), ESC J / ESC I, ESC d n (a cut), BEL / FS and SUB / EM pulses
// with ESC BEL, ESC k pictures, ESC b barcodes, ESC GS y QR codes, the status
// commands; a few settings it passes over. Epson's commands read as Star reads
// them: GS is no command here, so GS V A prints "VA".
PrintedJob read_star_line(std::string_view job, const StarLinePrinter& printer = {});

}  // namespace vellora::testing
