#include "receipt/sections/section_renderers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "escpos/raster_logo.h"
#include "receipt/job_size.h"
#include "receipt/sections/section_fields.h"
#include "receipt/value_text.h"
#include "utils/log.h"

namespace vellora {

SectionFault render_logo_section(const Json& section, const SectionContext& context) {
    Bytes& commands = context.commands;
    const Json* image = member(section, "image");
    const Json* source = is_given(image) ? image : member(section, "path");
    if (!is_given(source)) {
        logger().warning("Section logo : champ 'image' ou 'path' manquant");
        return {};
    }
    const std::string_view align = text_or(member(section, "align"), "center");
    std::int64_t width = context.geometry.logo_dots;
    if (const Json* width_value = member(section, "width")) {
        const auto read = read_whole_number(*width_value);
        if (!read) return not_whole_number_message(*width_value, "width");
        width = *read;
    }

    ImageSource image_source;
    if (source->is_string()) image_source = std::string_view(source->get_ref<const std::string&>());
    auto bytes =
        image_to_escpos(image_source, static_cast<int>(std::clamp<std::int64_t>(width, INT_MIN, INT_MAX)), align);
    if (!bytes) {
        logger().warning("Conversion logo echouee \u2014 section ignoree");
        return {};
    }
    ensure_job_room(commands, bytes->size());
    commands += *bytes;
    return {};
}

void validate_logo_section(const Json& section, std::vector<std::string>& problems) {
    if (!is_given(member(section, "image")) && !is_given(member(section, "path")))
        problems.emplace_back("champ 'image' (base64) ou 'path' requis");
}

}  // namespace vellora
