#pragma once

#include <string_view>

#include "base/paper.h"
#include "escpos/escpos_commands.h"
#include "escpos/printer_profile.h"

namespace vellora {

// The whole receipt of an ESC/POS job as a raster-only Star printer (TSP100
// family) prints it: the very picture the preview draws (render_escpos, at
// the profile's dots for the paper), in Star Graphic raster. ESC * r R and
// A, continuous paper (P "0"), the end-of-job mode (E "9": feed and full
// cut, "13" where the job cuts only partially), one "b n1 n2" row per dot
// row with runs of blank rows skipped by ESC * r Y, the profile's drawer
// command where the job pulses the drawer, the profile's page end (ESC FF
// EOT) where the job cuts and at its end, ESC * r B. The preview's dashed
// cut lines are not printed: the printer cuts there. Never throws (except
// when memory runs out).
Bytes star_raster_job(std::string_view escpos_job, const PrinterProfile& printer, Paper paper);

}  // namespace vellora
