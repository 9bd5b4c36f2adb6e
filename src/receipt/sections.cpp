#include "receipt/sections.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <optional>
#include <vector>

#include "base/json.h"
#include "escpos/raster_logo.h"
#include "receipt/amounts.h"
#include "receipt/body_lines.h"
#include "receipt/job_size.h"
#include "receipt/line_fit.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"
#include "base/text_excerpt.h"
#include "utils/log.h"

namespace vellora {

namespace {

// A choice field (align, size, format): the fallback when absent; a value that
// is not text matches no choice, so it reads as empty.
std::string_view text_or(const Json* value, std::string_view fallback) {
    // The view points into the JSON value, or at the fallback, so both must outlive it. A header
    // without "align" is centred, but one with "align": 5 reads as empty and prints on the left.
    if (value && value->is_string()) return value->get_ref<const std::string&>();
    return value ? std::string_view() : fallback;
}

// Present with a value that is not given (false, null, 0, empty) switches a part off.
bool switched_on(const Json& section, std::string_view key) {
    const Json* value = member(section, key);
    return !value || is_given(*value);
}

// The blank lines of a feed or cut; nullopt, with the fault, for a value that cannot print.
std::optional<std::size_t> line_count(const Json& section, std::int64_t fallback, SectionFault& fault) {
    // Zero and negative counts are raised to 1, so a feed or cut always moves the paper at least
    // one line; a count above the limit is a fault and is not lowered to it.
    std::int64_t n = fallback;
    if (const Json* lines = member(section, "lines")) {
        const auto read = read_whole_number(*lines);
        if (!read) {
            fault = not_whole_number_message(*lines, "lines");
            return std::nullopt;
        }
        n = *read;
    }
    n = std::max<std::int64_t>(1, n);
    if (n > MAX_SECTION_LINES) {
        fault = "Nombre de lignes trop grand: " + std::to_string(n) + " (au plus " +
                std::to_string(MAX_SECTION_LINES) + ")";
        return std::nullopt;
    }
    return static_cast<std::size_t>(n);
}

// A key-value cell: the text's first code points, as many as print within
// `width` columns (a fold may widen them), padded with blanks to `width`.
void append_fitted_cell(std::string& out, const std::string& text, std::int64_t width, bool right) {
    // A negative width counts as 0 here, since the conversion to an unsigned type would otherwise
    // make it huge.
    const auto columns = static_cast<std::size_t>(std::max<std::int64_t>(width, 0));
    std::size_t keep = columns;
    std::string_view cell = first_code_points(text, keep);
    std::size_t used = printed_width(cell);
    // Taking `width` code points is just a first guess. If 4 code points print on 6 columns, they
    // are dropped from the end one by one until the cell takes 4 columns or fewer, possibly
    // leaving it empty.
    while (used > columns && keep > 0) {
        cell = first_code_points(text, --keep);
        used = printed_width(cell);
    }
    // The inner min keeps the unsigned subtraction from wrapping if the cell is still wider than
    // its columns. "abc" in 5 columns gets two blanks, before it when `right`, after it otherwise.
    if (right) out.append(columns - std::min(columns, used), ' ');
    out += cell;
    if (!right) out.append(columns - std::min(columns, used), ' ');
}

// Serves the error log only: a section without "type" shows as "?" there, although it is rendered
// as text.
std::string section_type_name(const Json& section) {
    const Json* type = member(section, "type");
    return type ? text_form(*type) : std::string("?");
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
        // The minimum of 3 can push the total past the paper: 20 columns on 32 have a share of 0
        // and become 3 wide each, 79 with the blanks. append_table_line then breaks the row.
        std::fill(widths.begin(), widths.end(), std::max<std::int64_t>(3, share));
    }
    return widths;
}

// The columns of a table; empty, with the fault, when one cannot print.
std::vector<TableColumn> table_columns(const Json& columns, int max_width, SectionFault& fault) {
    std::vector<TableColumn> result;
    result.reserve(columns.size());
    // The first element decides the form for the whole list, and an element of the other kind
    // further on is a fault. The list must not be empty, because front() has no element to return
    // then; the caller's is_given test sees to that.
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
            // In the simple form the last column is set to the right, which suits amounts; a table
            // with a single column is therefore right-aligned too.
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
    // Widths are scaled down in proportion only when the line would overflow. Asked for 30, 10 and
    // 20 on 48, the columns share 46 and become 23, 7 and 15, that is 47 with the blanks. The
    // minimum of 3 also applies to a column of width 0, which otherwise stays 0 and prints as an
    // empty cell.
    if (sum + separators > max_width) {
        for (TableColumn& column : result) {
            const double fitted =
                sum > 0 ? static_cast<double>(column.width) * static_cast<double>(max_width - separators) /
                              static_cast<double>(sum)
                        : 0.0;
            column.width = std::max<std::int64_t>(3, static_cast<std::int64_t>(fitted));
        }
    }
    return result;
}

// A row too wide for the paper (many columns, each at least 3 wide) goes on
// over several lines, broken between cells.
void append_table_line(Bytes& commands, std::string& line, const std::vector<TableColumn>& columns,
                       const Json* row, int max_width, int decimals, const EncodeText& encode_text) {
    static const Json EMPTY_CELL = "";
    std::vector<std::string> cells;
    cells.reserve(columns.size());
    line.clear();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (row) {
            cells.push_back(format_cell(i < row->size() ? (*row)[i] : EMPTY_CELL, columns[i], decimals));
        } else {
            // The label goes through a copy of the column with the format set to "text", so that
            // it keeps the width and alignment but is not read as a price or an integer.
            TableColumn label_column = columns[i];
            label_column.format = "text";
            cells.push_back(format_cell(Json(columns[i].label), label_column, decimals));
        }
        if (i > 0) line += ' ';
        line += cells.back();
    }
    const auto width = static_cast<std::size_t>(std::max(max_width, 0));
    // The test uses printed width, not the cell count of code points, because a fold in the
    // encoding may widen the text beyond its padded length.
    if (printed_width(line) <= width) {
        encode_text.append(commands, line);
        append_lf(commands);
        return;
    }
    line.clear();
    for (const std::string& cell : cells) {
        // The 1 is the blank that would join the cell to the line; at a break that blank is
        // dropped. Cells of 3 columns on 32 go 8 to a line (31 columns), since a ninth would need
        // 35, so 20 of them print as 8, 8 and 4.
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
    // This also protects the cut below, where `width - 1` would wrap around for a width of 0.
    if (column.width < 1) return {};
    std::string text;
    if (column.format == "price") {
        text = _fmt(value, decimals);
    } else if (column.format == "integer") {
        const auto n = read_whole_number(value);
        // A value that is not a whole number is shown as its plain text, so one odd cell does not
        // stop the table.
        text = n ? std::to_string(*n) : text_form(value);
    } else {
        text = text_form(value);
    }

    const auto width = static_cast<std::size_t>(column.width);
    const std::size_t length = code_point_count(text);
    // Length is counted in code points, so an accented letter counts once and is not split. The
    // final dot takes one of the columns: "Chocolat" in 5 gives "Choc.".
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
        // An odd blank goes to the left when the width is odd and to the right when it is even:
        // "ab" in 5 gets 2 before and 1 after, "a" in 4 gets 1 before and 2 after.
        left = missing / 2 + ((missing & 1) && (width & 1) ? 1 : 0);
    }
    std::string cell;
    cell.reserve(text.size() + missing);
    cell.append(left, ' ');
    cell += text;
    cell.append(missing - left, ' ');
    return cell;
}

SectionFault render_text_section(const Json& section, const SectionContext& context) {
    Bytes& commands = context.commands;
    const int max_width = context.max_width;
    const EncodeText& encode_text = context.encode_text;
    // One renderer serves both types: "header" just changes the defaults to centred, double and
    // bold, and each of these can be overridden by its own field.
    const bool header = text_or(member(section, "type"), "text") == "header";
    const Json* text_value = member(section, "text");
    const std::string text = text_value ? text_form(*text_value) : std::string();
    const std::string_view align = text_or(member(section, "align"), header ? "center" : "left");
    const bool double_size = text_or(member(section, "size"), header ? "double" : "normal") == "double";
    const Json* bold_value = member(section, "bold");
    const bool bold = bold_value ? is_given(*bold_value) : header;

    // An unknown alignment falls through to left.
    commands += align == "center" ? ESC_CENTER : align == "right" ? ESC_RIGHT : ESC_LEFT;
    if (bold) commands += ESC_BOLD_ON;
    if (double_size) commands += ESC_DOUBLE_HEIGHT_ON;
    std::string line;
    LineSplitter parts(text);
    for (std::string_view part; parts.next(part);) {
        line.clear();
        // Long lines are cut with "..." and not wrapped, so each line of the text gives one
        // printed line.
        append_cut(line, part, static_cast<std::size_t>(max_width), "...");
        encode_text.append(commands, line);
        append_lf(commands);
    }
    // The modes stay set in the printer until they are reset, so they are undone here and the
    // alignment returns to left; the next section relies on starting from that state.
    if (double_size) commands += ESC_DOUBLE_HEIGHT_OFF;
    if (bold) commands += ESC_BOLD_OFF;
    commands += ESC_LEFT;
    return {};
}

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
    // What remains after the key and one blank: on 32 columns the default is 16 for the key and 15
    // for the value. A "key_width" of 40 is held to 31 and leaves the value no column.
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
        // Bold is switched on and off around each row, so the early return for a faulty row cannot
        // leave it on for the sections that follow. The rows before it are already in the job.
        if (bold) commands += ESC_BOLD_ON;
        context.encode_text.append(commands, line);
        append_lf(commands);
        if (bold) commands += ESC_BOLD_OFF;
    }
    return {};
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
    // Checked before the header is written, so that a wrong "rows" prints nothing of the table. A
    // wrong single row is found later, when the header and the rows above it are already in the
    // job, and the closing rule is then skipped.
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

SectionFault render_logo_section(const Json& section, const SectionContext& context) {
    Bytes& commands = context.commands;
    const std::string_view printer_width = context.printer_width;
    const Json* image = member(section, "image");
    // "image" wins when both are given; an empty "image" falls back to "path".
    const Json* source = is_given(image) ? image : member(section, "path");
    if (!is_given(source)) {
        logger().warning("Section logo : champ 'image' ou 'path' manquant");
        return {};
    }
    const std::string_view align = text_or(member(section, "align"), "center");
    std::int64_t width = printer_width == "80mm" ? 512 : 300;
    if (const Json* width_value = member(section, "width")) {
        const auto read = read_whole_number(*width_value);
        if (!read) return not_whole_number_message(*width_value, "width");
        width = *read;
    }

    ImageSource image_source;
    if (source->is_string()) image_source = std::string_view(source->get_ref<const std::string&>());
    // The width is read as 64 bits but passed as int. Clamping keeps a huge value huge, where a
    // bare cast would turn 4294967297 into 1.
    auto bytes = image_to_escpos(image_source, static_cast<int>(std::clamp<std::int64_t>(width, INT_MIN, INT_MAX)),
                                 align);
    if (!bytes) {
        logger().warning("Conversion logo echouee \u2014 section ignoree");
        return {};
    }
    // Asked before appending, so a picture that does not fit leaves the buffer as it was.
    ensure_job_room(commands, bytes->size());
    commands += *bytes;
    return {};
}

SectionFault render_separator_section(const Json& section, const SectionContext& context) {
    Bytes& commands = context.commands;
    const int max_width = context.max_width;
    const Json* ch = member(section, "char");
    const std::string unit = ch ? text_form(*ch) : std::string("-");
    const auto repeats = static_cast<std::size_t>(std::max(max_width, 0));
    // The text is repeated across the line: the job's bound is checked
    // before the line is built.
    ensure_job_room(commands, unit.size() * repeats);
    std::string line;
    line.reserve(unit.size() * repeats);
    for (int i = 0; i < max_width; ++i) line += unit;
    // A text of several characters fills the line once, not `max_width` times over.
    if (code_point_count(unit) > 1 || printed_width(unit) > 1) line = cut_to_width(line, max_width, "");
    context.encode_text.append(commands, line);
    append_lf(commands);
    return {};
}

SectionFault render_feed_section(const Json& section, const SectionContext& context) {
    SectionFault fault;
    const auto lines = line_count(section, 1, fault);
    if (!lines) return fault;
    // Each blank line is one byte, so the line count is also the size to ask for.
    ensure_job_room(context.commands, *lines);
    context.commands.append(*lines, '\n');
    return {};
}

SectionFault render_cut_section(const Json& section, const SectionContext& context) {
    SectionFault fault;
    const auto lines = line_count(section, 3, fault);
    if (!lines) return fault;
    ensure_job_room(context.commands, *lines + 16);
    // The blank lines come before the cut because the blade sits above the print head: without
    // them the cut could fall in the last printed lines.
    context.commands.append(*lines, '\n');
    context.commands += get_robust_cut_command();
    return {};
}

// Both problems are reported together. The types of "columns" and "rows" are left to the renderer,
// which returns them as faults.
void validate_table_section(const Json& section, std::vector<std::string>& problems) {
    if (!member(section, "columns")) problems.emplace_back("'columns' manquant");
    if (!member(section, "rows")) problems.emplace_back("'rows' manquant");
}

void validate_keyvalue_section(const Json& section, std::vector<std::string>& problems) {
    if (!member(section, "rows")) problems.emplace_back("'rows' manquant");
}

void validate_logo_section(const Json& section, std::vector<std::string>& problems) {
    // Tests is_given and not mere presence, as the renderer does, so an empty "image" beside a
    // usable "path" passes.
    if (!is_given(member(section, "image")) && !is_given(member(section, "path")))
        problems.emplace_back("champ 'image' (base64) ou 'path' requis");
}

SectionFault render_section(const Json& section, const SectionContext& context) {
    const Json* type_value = member(section, "type");
    // Handled before text_or, which would read such a type as empty and lose the value for the
    // log. Here and for an unknown name the section is skipped with a warning and an empty fault,
    // so the caller learns of it through the log tally.
    if (type_value && !type_value->is_string()) {
        logger().warning("Type de section inconnu: " + excerpt(text_form(*type_value)));
        return {};
    }
    const std::string_view type = text_or(type_value, "text");
    if (const SectionType* known = find_section_type(type)) return known->render(section, context);
    logger().warning("Type de section inconnu: " + excerpt(type));
    return {};
}

void format_dynamic_content(const Json& receipt_data, const SectionContext& context) {
    const Json* sections = member(receipt_data, "sections");
    if (!sections || !sections->is_array()) throw ReceiptError("Le champ 'sections' doit être une liste de sections");
    // All sections are checked in a pass of their own, before the first is rendered, so this error
    // is thrown with nothing yet added to the commands.
    for (const Json& section : *sections)
        if (!section.is_object()) throw ReceiptError("Chaque section doit être un objet (reçu: " + shown_value(section) + ")");

    // The first faulty sections are logged whole; the others (a request may
    // send a million) are counted in one line at the end.
    ThreadLogTally tally;
    std::size_t faulty_sections = 0;
    for (const Json& section : *sections) {
        // Some renderers log a warning and return no fault, such as a logo without a source.
        // Comparing the tally before and after the section lets those count as faulty too.
        const std::size_t faults_before = tally.faults();
        const bool muted = faulty_sections >= LOGGED_SECTION_FAULTS;
        tally.mute(muted);
        SectionFault fault;
        try {
            fault = render_section(section, context);
        } catch (const JobTooLarge&) {
            throw;  // the whole job fails, not just this section
        } catch (const std::exception& e) {
            fault = e.what();
        }
        if (!fault.empty() && !muted)
            logger().error("Erreur section '" + excerpt(section_type_name(section)) + "': " + fault);
        // Adds at most one per section, however many messages it logged, and runs for muted
        // sections too, so the closing count is complete.
        if (!fault.empty() || tally.faults() > faults_before) ++faulty_sections;
    }
    // Muting is lifted first, or the summary line below would be held back with the rest.
    tally.mute(false);
    if (faulty_sections > LOGGED_SECTION_FAULTS) {
        const std::size_t others = faulty_sections - LOGGED_SECTION_FAULTS;
        const char* plural = others > 1 ? "s" : "";
        logger().warning("… et " + std::to_string(others) + " autre" + plural + " section" + plural + " en erreur" +
                         " (détails non journalisés)");
    }
}

}  // namespace vellora
