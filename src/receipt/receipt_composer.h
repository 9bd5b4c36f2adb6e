#pragma once

#include <optional>
#include <string_view>

#include "base/json.h"
#include "escpos/escpos_commands.h"
#include "escpos/job_format.h"
#include "receipt/sections/section_types.h"

namespace vellora {

// One complete ESC/POS job for a receipt description: the fixed layout
// (header, body by receipt type, payment, change and closing lines) or, when
// `receipt_data` has `sections`, the free layout. Absent arguments are
// settled from the settings. `qr_render` is how QR codes without their own
// "render" print. `format` is what the printer's profile changes (code page
// table, columns, dots, cut); its default is today's job frame. Throws
// ReceiptError (French text) after logging it once; no partial job is returned.
Bytes format_receipt(const Json& receipt_data, std::string_view receipt_type = "standard",
                     std::optional<std::string_view> printer_width = std::nullopt,
                     std::optional<std::string_view> encoding = std::nullopt,
                     std::optional<std::string_view> printer_name = std::nullopt,
                     CodeRender qr_render = CodeRender::native, const JobFormat& format = JobFormat{});

}  // namespace vellora
