#pragma once

#include <string>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "receipt/sections/section_types.h"

namespace vellora::jobs {

// How QR codes without their own "render" print for a request: its
// "render", else "qr_render" of the printer's entry in the settings' "printers"
// (keyed by printer name), else natively.
CodeRender qr_render_of(const Json& body, const std::string& printer_name, const Json& settings);

// The job of a validated /print or /preview request: a raw request's text
// encoded alone, or its receipt composed for the paper width with the
// encoding "ascii". Throws for a raw text that is not text and on composition
// failures.
Bytes print_request_job(const Json& body, const std::string& width, const std::string& printer_name,
                        const Json& settings);

}  // namespace vellora::jobs
