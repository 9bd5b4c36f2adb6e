#include "receipt/sections/section_renderers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "escpos/escpos_commands.h"
#include "receipt/body_lines.h"
#include "receipt/line_fit.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

// A key-value cell: the text's first code points, as many as print within
// `width` columns (a fold may widen them), padded with blanks to `width`.
void append_fitted_cell(std::string& out, const std::string& text, std::int64_t width, bool right) {
    const auto columns = static_cast<std::size_t>(std::max<std::int64_t>(width, 0));
    std::size_t keep = columns;
    std::string_view cell = first_code_points(text, keep);
    std::size_t used = printed_width(cell);
    while (used > columns && keep > 0) {
        cell = first_code_points(text, --keep);
        used = printed_width(cell);
    }
    if (right) out.append(columns - std::min(columns, used), ' ');
    out += cell;
    if (!right) out.append(columns - std::min(columns, used), ' ');
}

}  // namespace

SectionFault render_keyvalue_section(const Json& section, const SectionContext& context) {
    Bytes& commands = context.commands;
    const int max_width = context.max_width;
    std::int64_t asked_key_width = max_width / 2;
    if (const Json* key_width_value = member(section, "key_width")) {
        const auto read = read_whole_number(*key_width_value);
        if (!read) return not_whole_number_message(*key_width_value, "key_width");
        asked_key_width = *read;
    }
    // At most one column short of the line, so that the blank after the key
    // still fits.
    const std::int64_t key_width = std::clamp<std::int64_t>(asked_key_width, 0, std::max(0, max_width - 1));
    const std::int64_t value_width = std::max<std::int64_t>(0, max_width - key_width - 1);
    const bool bold = is_given(member(section, "bold"));

    const Json* rows = member(section, "rows");
    if (!rows) return {};
    if (!rows->is_array()) return "Le champ 'rows' doit être une liste";
    std::string line;
    for (const Json& row : *rows) {
        if (!row.is_object()) return "Chaque ligne de 'rows' doit être un objet (reçu: " + shown_value(row) + ")";
        const Json* key = member(row, "key");
        const Json* value = member(row, "value");
        line.clear();
        append_fitted_cell(line, key ? text_form(*key) : std::string(), key_width, false);
        line += ' ';
        append_fitted_cell(line, value ? text_form(*value) : std::string(), value_width, true);
        if (bold) commands += ESC_BOLD_ON;
        context.encode_text.append(commands, line);
        append_lf(commands);
        if (bold) commands += ESC_BOLD_OFF;
    }
    return {};
}

void validate_keyvalue_section(const Json& section, std::vector<std::string>& problems) {
    if (!member(section, "rows")) problems.emplace_back("'rows' manquant");
}

}  // namespace vellora
