#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "escpos/escpos_commands.h"

namespace vellora::jobs {

// A network or Bluetooth request's job, or why the request is refused.
struct DeviceJob {
    std::optional<Bytes> bytes;  // nothing: refused, a malformed request (400)
    std::string refusal;
};

// The job of a network or Bluetooth print request, from the envelope of
// /print read without validation. Type "receipt" composes `data` with
// `receipt_type`, the width (`printer_width`, else the setting
// default_printer_width, else 58 mm) and "ascii"; type "raw" encodes `text`
// alone, with no opening or cut. Any other type is refused with
// "Type '{type}' non supporte". Composition failures and a `text` that is not
// text are thrown.
DeviceJob compose_device_job(const Json& body, std::optional<std::string_view> printer_name, const Json& settings);

}  // namespace vellora::jobs
