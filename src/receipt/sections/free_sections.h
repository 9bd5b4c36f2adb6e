#pragma once

#include <cstddef>

#include "base/json.h"
#include "receipt/sections/section_types.h"

namespace vellora {

// Faulty sections of one receipt whose log lines are written; the others
// are counted in one last line.
inline constexpr std::size_t LOGGED_SECTION_FAULTS = 10;

// The free layout: renders `sections` of the receipt in order, each by its
// row of the section table. A failing section is logged (the first
// LOGGED_SECTION_FAULTS whole, then one line counting the rest) and skipped;
// a `sections` that is not an array of objects throws ReceiptError.
void format_dynamic_content(const Json& receipt_data, const SectionContext& context);

// One section by its type; an unknown type is logged and prints nothing.
SectionFault render_section(const Json& section, const SectionContext& context);

}  // namespace vellora
