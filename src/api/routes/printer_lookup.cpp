#include "api/routes/printer_lookup.h"

#include "api/http/json_io.h"

namespace vellora {

std::optional<PrinterRecord> find_printer(const RouteParams& params, httplib::Response& res) {
    const auto id = params.whole_number("printer_id");
    auto printers = get_printers();
    if (!id || *id < 0 || *id >= static_cast<std::int64_t>(printers.size())) {
        const std::string shown = id ? std::to_string(*id) : params.text("printer_id");
        send_json_error(res, 404, "Imprimante avec ID " + shown + " non trouvée");
        return std::nullopt;
    }
    return std::move(printers[static_cast<std::size_t>(*id)]);
}

}  // namespace vellora
