#include "receipt/sections/section_renderers.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "receipt/body_lines.h"
#include "receipt/job_size.h"
#include "receipt/line_fit.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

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

}  // namespace vellora
