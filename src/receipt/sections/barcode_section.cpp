#include "receipt/sections/section_renderers.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "escpos/barcode_symbol.h"
#include "escpos/code_bitmap.h"
#include "escpos/escpos_commands.h"
#include "receipt/body_lines.h"
#include "receipt/job_size.h"
#include "receipt/sections/section_fields.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

struct BarcodeRequest {
    std::optional<BarcodeFormat> format;
    std::string text;  // as it prints, check digit included
    int height = 80;
    int width = 3;
    int hri = 2;  // GS H: 0 none, 1 above, 2 below
    std::string_view align = "center";
    std::optional<CodeRender> render;
};

BarcodeRequest read_barcode(const Json& object, std::vector<std::string>& problems) {
    BarcodeRequest barcode;
    const Json* format = member(object, "format");
    if (!format || format->is_null()) {
        problems.emplace_back("champ 'format' requis");
    } else if (format->is_string() && (barcode.format = barcode_format(format->get_ref<const std::string&>()))) {
    } else {
        problems.push_back("format " + shown_value(*format) +
                           " inconnu. Formats valides: ['code128', 'code39', 'ean13', 'ean8', 'itf', 'upca']");
    }
    const std::string_view data = read_data(object, problems);
    if (barcode.format && !data.empty()) {
        std::string problem;
        if (auto text = barcode_text(*barcode.format, data, problem))
            barcode.text = std::move(*text);
        else
            problems.push_back(problem);
    }
    barcode.height = read_whole(object, "height", 24, 255, barcode.height, problems);
    barcode.width = read_whole(object, "width", 2, 6, barcode.width, problems);
    const std::string_view hri = read_choice(object, "hri", {"none", "above", "below"}, "below", problems);
    barcode.hri = hri == "none" ? 0 : hri == "above" ? 1 : 2;
    barcode.align = read_choice(object, "align", {"left", "center", "right"}, "center", problems);
    barcode.render = read_render(object, problems);
    return barcode;
}

SectionFault append_barcode(const Json& object, const SectionContext& context) {
    std::vector<std::string> problems;
    const BarcodeRequest barcode = read_barcode(object, problems);
    if (!problems.empty()) return first_problem(problems);
    Bytes& commands = context.commands;
    ensure_job_room(commands, barcode.text.size() * 2 + 64);
    commands += justification(barcode.align);
    if (barcode.render.value_or(context.barcode_render) != CodeRender::image) {
        commands += barcode_native_commands(*barcode.format, barcode.text, barcode.height, barcode.width, barcode.hri);
    } else {
        const int paper = context.geometry.dots;
        const auto bitmap = barcode_bitmap(*barcode.format, barcode.text, barcode.height, barcode.width, paper);
        if (!bitmap) return "code-barres trop large pour le papier (" + std::to_string(paper) + " points)";
        // The human-readable text prints as a line of text, as the printer would put it.
        const auto hri_line = [&] {
            context.encode_text.append(commands, barcode.text);
            append_lf(commands);
        };
        if (barcode.hri == 1) hri_line();
        const Bytes raster = raster_command(*bitmap);
        ensure_job_room(commands, raster.size());
        commands += raster;
        if (barcode.hri == 2) hri_line();
    }
    commands += ESC_LEFT;
    append_lf(commands);
    return {};
}

}  // namespace

void validate_barcode_section(const Json& section, std::vector<std::string>& problems) {
    read_barcode(section, problems);
}

SectionFault render_barcode_section(const Json& section, const SectionContext& context) {
    return append_barcode(section, context);
}

}  // namespace vellora
