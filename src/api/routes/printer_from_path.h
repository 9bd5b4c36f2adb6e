#pragma once

#include <optional>

#include "api/http/route_table.h"
#include "device/printer_discovery.h"

namespace httplib {
struct Response;
}  // namespace httplib

namespace vellora {

// The record at the path's printer_id in a fresh printer list, or a 404
// answer "Imprimante avec ID {printer_id} non trouvée" and nothing.
std::optional<PrinterRecord> find_printer(const RouteParams& params, httplib::Response& res);

}  // namespace vellora
