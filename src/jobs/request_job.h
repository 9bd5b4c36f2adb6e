#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "device/printer_discovery.h"
#include "device/profile_choice.h"
#include "escpos/escpos_commands.h"
#include "escpos/job_format.h"
#include "receipt/sections/section_types.h"

namespace vellora::jobs {

// How QR codes without their own "render" print for a request: its
// "render", else "qr_render" of the printer's entry in the settings' "printers"
// (keyed by printer name), else natively when the printer's profile draws QR
// codes itself and as pictures when not.
CodeRender qr_render_of(const Json& body, const std::string& printer_name, const Json& settings,
                        const JobFormat& format = JobFormat{});

// "profile" of the printer's entry in the settings' "printers", when a text.
std::optional<std::string_view> profile_setting(const std::string& printer_name, const Json& settings);

// A listed printer's profile: its setting, else detection, else generic.
ProfileChoice printer_profile(const PrinterRecord& record, const Json& settings);

// The job of a validated /print or /preview request: a raw request's text
// encoded alone, or its receipt composed for the paper width with the
// encoding "ascii" in the printer's job format. Throws for a raw text that is
// not text and on composition failures.
Bytes print_request_job(const Json& body, const std::string& width, const std::string& printer_name,
                        const Json& settings, const JobFormat& format = JobFormat{});

}  // namespace vellora::jobs
