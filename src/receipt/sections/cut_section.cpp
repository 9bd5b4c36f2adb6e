#include "receipt/sections/section_renderers.h"

#include "escpos/escpos_commands.h"
#include "receipt/job_size.h"
#include "receipt/sections/section_fields.h"

namespace vellora {

SectionFault render_cut_section(const Json& section, const SectionContext& context) {
    SectionFault fault;
    const auto lines = line_count(section, 3, fault);
    if (!lines) return fault;
    ensure_job_room(context.commands, *lines + 16);
    context.commands.append(*lines, '\n');
    context.commands += context.cut;
    return {};
}

}  // namespace vellora
