#include "jobs/printer_lookup.h"

#include <utility>

namespace vellora::jobs {

std::optional<PrinterRecord> printer_at(std::optional<std::int64_t> id) {
    auto printers = get_printers();
    if (!id || *id < 0 || *id >= static_cast<std::int64_t>(printers.size())) return std::nullopt;
    return std::move(printers[static_cast<std::size_t>(*id)]);
}

std::string printer_not_found(std::string_view shown_id) {
    return "Imprimante avec ID " + std::string(shown_id) + " non trouvée";
}

}  // namespace vellora::jobs
