#pragma once

#include <optional>
#include <string_view>

#include "escpos/escpos_commands.h"
#include "base/json.h"

namespace httplib {
struct Response;
}  // namespace httplib

namespace vellora {

// The bytes of a network or Bluetooth print request, from the envelope of
// /print read without validation. Type "receipt" composes `data` with
// `receipt_type`, the width (`printer_width`, else the setting
// default_printer_width, else "58mm") and "ascii"; type "raw" encodes `text`
// alone, with no opening or cut. Any other type answers 400
// "Type '{type}' non supporte" and gives nothing. Composition failures and a
// `text` that is not text are thrown.
std::optional<Bytes> compose_device_job(const Json& body, std::optional<std::string_view> printer_name,
                                        httplib::Response& res);

}  // namespace vellora
