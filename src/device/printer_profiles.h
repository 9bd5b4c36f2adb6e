#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "escpos/printer_profile.h"

namespace vellora {

// Every printer profile, `generic` first: one row per printer family.
std::span<const PrinterProfile> printer_profiles();

// The names in the table's order.
std::vector<std::string_view> printer_profile_names();

// The profile of that name, compared without regard to ASCII case; nullptr
// for any other name.
const PrinterProfile* find_printer_profile(std::string_view name);

// The profile of a printer nothing identifies: today's bytes exactly.
const PrinterProfile& generic_profile();

}  // namespace vellora
