#include "api/routes/printer_from_path.h"

#include "api/http/json_io.h"
#include "jobs/printer_lookup.h"

namespace vellora {

std::optional<PrinterRecord> find_printer(const RouteParams& params, httplib::Response& res) {
    const auto id = params.whole_number("printer_id");
    auto printer = jobs::printer_at(id);
    if (!printer)
        send_json_error(res, 404, jobs::printer_not_found(id ? std::to_string(*id) : params.text("printer_id")));
    return printer;
}

}  // namespace vellora
