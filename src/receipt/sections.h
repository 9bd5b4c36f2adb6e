#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "escpos/escpos_commands.h"
#include "receipt/encode_text.h"
#include "receipt/section_types.h"
#include "base/json.h"

namespace vellora {

// Feed and cut sections refuse more blank lines than this (a runaway value
// would otherwise exhaust memory).
inline constexpr std::int64_t MAX_SECTION_LINES = 1000;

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

// The rows of the section table for the text-like types.
SectionFault render_text_section(const Json& section, const SectionContext& context);
SectionFault render_separator_section(const Json& section, const SectionContext& context);
SectionFault render_keyvalue_section(const Json& section, const SectionContext& context);
SectionFault render_table_section(const Json& section, const SectionContext& context);
SectionFault render_logo_section(const Json& section, const SectionContext& context);
SectionFault render_feed_section(const Json& section, const SectionContext& context);
SectionFault render_cut_section(const Json& section, const SectionContext& context);
void validate_table_section(const Json& section, std::vector<std::string>& problems);
void validate_keyvalue_section(const Json& section, std::vector<std::string>& problems);
void validate_logo_section(const Json& section, std::vector<std::string>& problems);

// One column of a table section, settled from a label or a column object.
struct TableColumn {
    std::string label;
    std::int64_t width = 10;
    std::string align = "left";
    std::string format = "text";
};

// The text of one table cell, exactly the column's width wide (a width below
// 1 gives an empty cell).
std::string format_cell(const Json& value, const TableColumn& column, int decimals);

}  // namespace vellora
