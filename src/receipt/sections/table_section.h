#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"

namespace vellora {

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
