#pragma once

#include <string_view>

#include "support/printer_emulators/printed_job.h"

namespace vellora::testing {

struct StarRasterPrinter {
    int print_width_dots = 576;  // 72 mm, the 80 mm paper's print area
};

// What a raster-only Star printer (TSP100 family) prints for the job, read as
// Star's Graphic Mode manual has it: ESC * r A ... ESC * r B around the
// picture, ESC * r R, P, E, F, Q, m l, Y and D with their ASCII numbers and
// NUL, "b n1 n2" rows (and "k n1 n2", ORed in without feeding), ESC FF EOT
// and ESC FF NUL ending a page with the end-of-job or form-feed mode (9: feed
// and full cut, 13: feed and partial cut), ESC BEL pulses and the status
// commands. The rows since the last page end give one picture. Text and any
// other command print nothing: each run of them is a fault.
PrintedJob read_star_raster(std::string_view job, const StarRasterPrinter& printer = {});

}  // namespace vellora::testing
