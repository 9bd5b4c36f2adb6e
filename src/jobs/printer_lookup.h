#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/printer_discovery.h"

namespace vellora::jobs {

// The record at a position of a fresh printer list, which is read (and its
// size logged) in any case; nothing for no position or one outside the list.
std::optional<PrinterRecord> printer_at(std::optional<std::int64_t> id);

// "Imprimante avec ID {id} non trouvée", the answer (404) to a position outside the list.
std::string printer_not_found(std::string_view shown_id);

}  // namespace vellora::jobs
