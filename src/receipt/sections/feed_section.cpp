#include "receipt/sections/section_renderers.h"

#include "receipt/job_size.h"
#include "receipt/sections/section_fields.h"

namespace vellora {

SectionFault render_feed_section(const Json& section, const SectionContext& context) {
    SectionFault fault;
    const auto lines = line_count(section, 1, fault);
    if (!lines) return fault;
    ensure_job_room(context.commands, *lines);
    context.commands.append(*lines, '\n');
    return {};
}

}  // namespace vellora
