#pragma once

#include "base/paper.h"
#include "escpos/escpos_commands.h"
#include "escpos/printer_profile.h"

namespace vellora::jobs {

// A composed ESC/POS job in the command language of the printer's profile:
// unchanged for ESC/POS printers, Star Line Mode for star-line (the job
// being composed with generic's table numbering), the whole receipt as Star
// raster for star-graphic. Never throws (except when memory runs out).
Bytes in_printer_language(Bytes escpos_job, const PrinterProfile& profile, Paper paper);

}  // namespace vellora::jobs
