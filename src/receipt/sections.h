#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "printer/escpos_commands.h"
#include "receipt/encode_text.h"
#include "utils/config.h"

namespace vellora {

// Feed and cut sections refuse more blank lines than this (a runaway value
// would otherwise exhaust memory).
inline constexpr std::int64_t MAX_SECTION_LINES = 1000;

// Faulty sections of one receipt whose log lines are written; the others
// are counted in one last line.
inline constexpr std::size_t LOGGED_SECTION_FAULTS = 10;

// The free layout: renders `sections` of the receipt in order. A failing
// section is logged (the first LOGGED_SECTION_FAULTS whole, then one line
// counting the rest) and skipped; a `sections` that is not an array of
// objects throws ReceiptError.
void format_dynamic_content(Bytes& commands, const Json& receipt_data, int max_width, const EncodeText& encode_text,
                            std::string_view currency, int decimals, std::string_view printer_name,
                            std::string_view printer_width = "58mm");

void _render_section(Bytes& commands, const Json& section, int max_width, const EncodeText& encode_text,
                     std::string_view currency, int decimals, std::string_view printer_width);
void _render_text_section(Bytes& commands, const Json& section, int max_width, const EncodeText& encode_text);
void _render_keyvalue_section(Bytes& commands, const Json& section, int max_width, const EncodeText& encode_text);
void _render_table_section(Bytes& commands, const Json& section, int max_width, const EncodeText& encode_text,
                           std::string_view currency, int decimals, std::string_view printer_width);
void _render_logo_section(Bytes& commands, const Json& section, int max_width, std::string_view printer_width);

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
