#include "jobs/printer_language.h"

#include <utility>

#include "device/printer_profiles.h"
#include "escpos/star_line_encoder.h"
#include "preview/star_raster_encoder.h"

namespace vellora::jobs {

Bytes in_printer_language(Bytes escpos_job, const PrinterProfile& profile, Paper paper) {
    switch (profile.language) {
        case CommandLanguage::star_line:
            return star_line_job(escpos_job, generic_profile().code_pages, profile, paper).bytes;
        case CommandLanguage::star_graphic: return star_raster_job(escpos_job, profile, paper);
        case CommandLanguage::escpos: break;
    }
    return escpos_job;
}

}  // namespace vellora::jobs
