#include "receipt/sections/section_renderers.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "escpos/escpos_commands.h"
#include "receipt/body_lines.h"
#include "receipt/sections/section_fields.h"
#include "receipt/text_layout.h"
#include "receipt/value_text.h"

namespace vellora {

SectionFault render_text_section(const Json& section, const SectionContext& context) {
    Bytes& commands = context.commands;
    const int max_width = context.max_width;
    const EncodeText& encode_text = context.encode_text;
    const bool header = text_or(member(section, "type"), "text") == "header";
    const Json* text_value = member(section, "text");
    const std::string text = text_value ? text_form(*text_value) : std::string();
    const std::string_view align = text_or(member(section, "align"), header ? "center" : "left");
    const bool double_size = text_or(member(section, "size"), header ? "double" : "normal") == "double";
    const Json* bold_value = member(section, "bold");
    const bool bold = bold_value ? is_given(*bold_value) : header;

    commands += align == "center" ? ESC_CENTER : align == "right" ? ESC_RIGHT : ESC_LEFT;
    if (bold) commands += ESC_BOLD_ON;
    if (double_size) commands += ESC_DOUBLE_HEIGHT_ON;
    std::string line;
    LineSplitter parts(text);
    for (std::string_view part; parts.next(part);) {
        line.clear();
        append_cut(line, part, static_cast<std::size_t>(max_width), "...");
        encode_text.append(commands, line);
        append_lf(commands);
    }
    if (double_size) commands += ESC_DOUBLE_HEIGHT_OFF;
    if (bold) commands += ESC_BOLD_OFF;
    commands += ESC_LEFT;
    return {};
}

}  // namespace vellora
