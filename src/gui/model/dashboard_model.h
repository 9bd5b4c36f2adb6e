#pragma once

// The dashboard page without any toolkit: its four stat cards.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace vellora::gui {

struct StatCard {
    std::string title;
    std::string value;  // may hold a line break
};
// The four cards, in position order, for a printer list of `printer_count`
// records; when the spooler could not be asked, the first card says so.
std::vector<StatCard> stat_cards(const Json& settings, std::size_t printer_count,
                                 const std::optional<std::string>& spooler_error = std::nullopt);

}  // namespace vellora::gui
