#include "receipt/sections/table_section.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "escpos/escpos_commands.h"
#include "receipt/amounts.h"
#include "receipt/body_lines.h"
#include "receipt/line_fit.h"
#include "receipt/sections/section_fields.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

// Present with a value that is not given (false, null, 0, empty) switches a part off.
bool switched_on(const Json& section, std::string_view key) {
    const Json* value = member(section, key);
    return !value || is_given(*value);
}

// Widths of the simple form: proportions for up to four columns, equal shares beyond.
std::vector<std::int64_t> simple_widths(std::size_t n, int max_width) {
    static const std::vector<std::vector<double>> PROPORTIONS = {
        {1.0}, {0.62, 0.38}, {0.54, 0.14, 0.32}, {0.40, 0.12, 0.18, 0.30}};
    const std::int64_t available = max_width - static_cast<std::int64_t>(n - 1);
    std::vector<std::int64_t> widths(n);
    if (n <= PROPORTIONS.size()) {
        std::int64_t used = 0;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            widths[i] = std::max<std::int64_t>(3, static_cast<std::int64_t>(available * PROPORTIONS[n - 1][i]));
            used += widths[i];
        }
        widths[n - 1] = std::max<std::int64_t>(3, available - used);
    } else {
        // Floor division, as the share may be negative with very many columns.
        const auto count = static_cast<std::int64_t>(n);
        std::int64_t share = available / count;
        if (available % count != 0 && available < 0) --share;
        std::fill(widths.begin(), widths.end(), std::max<std::int64_t>(3, share));
    }
    return widths;
}

// The columns of a table; empty, with the fault, when one cannot print.
std::vector<TableColumn> table_columns(const Json& columns, int max_width, SectionFault& fault) {
    std::vector<TableColumn> result;
    result.reserve(columns.size());
    if (columns.front().is_string()) {
        const std::vector<std::int64_t> widths = simple_widths(columns.size(), max_width);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].is_string()) {
                fault = not_text_message(columns[i], "columns");
                return {};
            }
            TableColumn column;
            column.label = columns[i].get_ref<const std::string&>();
            column.width = widths[i];
            column.align = i + 1 == columns.size() ? "right" : "left";
            result.push_back(std::move(column));
        }
    } else {
        for (const Json& object : columns) {
            if (!object.is_object()) {
                fault = not_object_message(object, "columns");
                return {};
            }
            TableColumn column;
            if (const Json* label = member(object, "label")) column.label = text_form(*label);
            if (const Json* width = member(object, "width")) {
                const auto read = read_whole_number(*width);
                if (!read) {
                    fault = not_whole_number_message(*width, "width");
                    return {};
                }
                column.width = *read;
            }
            column.align = std::string(text_or(member(object, "align"), "left"));
            column.format = std::string(text_or(member(object, "format"), "text"));
            result.push_back(std::move(column));
        }
    }
    // A width below 0 counts as 0, so the sum bounds every width.
    for (TableColumn& column : result) column.width = std::max<std::int64_t>(0, column.width);

    const auto separators = static_cast<std::int64_t>(result.size() - 1);
    std::int64_t sum = 0;
    for (const TableColumn& column : result) sum += column.width;
    if (sum + separators > max_width) {
        for (TableColumn& column : result) {
            const double fitted = sum > 0 ? static_cast<double>(column.width) *
                                                static_cast<double>(max_width - separators) / static_cast<double>(sum)
                                          : 0.0;
            column.width = std::max<std::int64_t>(3, static_cast<std::int64_t>(fitted));
        }
    }
    return result;
}

// A row too wide for the paper (many columns, each at least 3 wide) goes on
// over several lines, broken between cells.
void append_table_line(Bytes& commands, std::string& line, const std::vector<TableColumn>& columns, const Json* row,
                       int max_width, int decimals, const EncodeText& encode_text) {
    static const Json EMPTY_CELL = "";
    std::vector<std::string> cells;
    cells.reserve(columns.size());
    line.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (row) {
            cells.push_back(format_cell(i < row->size() ? (*row)[i] : EMPTY_CELL, columns[i], decimals));
        } else {
            TableColumn label_column = columns[i];
            label_column.format = "text";
            cells.push_back(format_cell(Json(columns[i].label), label_column, decimals));
        }
        if (i > 0) line += ' ';
        line += cells.back();
    }
    const auto width = static_cast<std::size_t>(std::max(max_width, 0));
    if (printed_width(line) <= width) {
        encode_text.append(commands, line);
        append_lf(commands);
        return;
    }
    line.clear();
    for (const std::string& cell : cells) {
        if (!line.empty() && printed_width(line) + 1 + printed_width(cell) > width) {
            encode_text.append(commands, line);
            append_lf(commands);
            line.clear();
        } else if (!line.empty()) {
            line += ' ';
        }
        line += cell;
    }
    append_fitting_line(commands, line, max_width, encode_text);
}

}  // namespace

std::string format_cell(const Json& value, const TableColumn& column, int decimals) {
    if (column.width < 1) return {};
    std::string text;
    if (column.format == "price") {
        text = _fmt(value, decimals);
    } else if (column.format == "integer") {
        const auto n = read_whole_number(value);
        text = n ? std::to_string(*n) : text_form(value);
    } else {
        text = text_form(value);
    }

    const auto width = static_cast<std::size_t>(column.width);
    const std::size_t length = code_point_count(text);
    if (length > width) {
        std::string cut(first_code_points(text, width - 1));
        cut += '.';
        return cut;
    }
    const std::size_t missing = width - length;
    std::size_t left = 0;
    if (column.align == "right") {
        left = missing;
    } else if (column.align == "center") {
        left = missing / 2 + ((missing & 1) && (width & 1) ? 1 : 0);
    }
    std::string cell;
    cell.reserve(text.size() + missing);
    cell.append(left, ' ');
    cell += text;
    cell.append(missing - left, ' ');
    return cell;
}

SectionFault render_table_section(const Json& section, const SectionContext& context) {
    Bytes& commands = context.commands;
    const int max_width = context.max_width;
    const EncodeText& encode_text = context.encode_text;
    const int decimals = context.decimals;
    const Json* columns_value = member(section, "columns");
    if (!is_given(columns_value)) return {};
    if (!columns_value->is_array()) return "Le champ 'columns' doit être une liste";
    SectionFault fault;
    const std::vector<TableColumn> columns = table_columns(*columns_value, max_width, fault);
    if (!fault.empty()) return fault;

    const Json* rows = member(section, "rows");
    if (rows && !rows->is_array()) return "Le champ 'rows' doit être une liste";

    std::string line;
    if (switched_on(section, "show_header")) {
        commands += ESC_BOLD_ON;
        append_table_line(commands, line, columns, nullptr, max_width, decimals, encode_text);
        commands += ESC_BOLD_OFF;
        append_rule(commands, max_width);
        append_lf(commands);
    }
    if (rows) {
        for (const Json& row : *rows) {
            if (!row.is_array()) return "Chaque ligne de tableau doit être une liste (reçu: " + shown_value(row) + ")";
            append_table_line(commands, line, columns, &row, max_width, decimals, encode_text);
        }
    }
    if (switched_on(section, "separator")) {
        append_rule(commands, max_width);
        append_lf(commands);
    }
    return {};
}

void validate_table_section(const Json& section, std::vector<std::string>& problems) {
    if (!member(section, "columns")) problems.emplace_back("'columns' manquant");
    if (!member(section, "rows")) problems.emplace_back("'rows' manquant");
}

}  // namespace vellora
