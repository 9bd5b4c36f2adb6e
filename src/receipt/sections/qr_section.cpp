#include "receipt/sections/section_renderers.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "escpos/code_bitmap.h"
#include "escpos/escpos_commands.h"
#include "escpos/qr_symbol.h"
#include "receipt/job_size.h"
#include "receipt/sections/section_fields.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

struct QrRequest {
    std::string_view data;
    int size = 6;
    QrLevel level = 'M';
    std::string_view align = "center";
    std::optional<CodeRender> render;
    std::optional<QrMatrix> matrix;  // made while checking that the data fits
};

// `need_matrix` false: the matrix is made only when the data may not fit
// (longer than version 40 holds in byte mode), since the printer makes its own.
QrRequest read_qr(const Json& object, std::vector<std::string>& problems, bool need_matrix = true) {
    QrRequest qr;
    qr.data = read_data(object, problems);
    qr.size = read_whole(object, "size", 1, 16, qr.size, problems);
    const std::size_t before = problems.size();
    qr.level = read_choice(object, "error_correction", {"L", "M", "Q", "H"}, "M", problems).front();
    const bool level_known = problems.size() == before;
    qr.align = read_choice(object, "align", {"left", "center", "right"}, "center", problems);
    qr.render = read_render(object, problems);
    if (!qr.data.empty() && level_known &&
        (need_matrix || qr.data.size() > static_cast<std::size_t>(qr_capacity(qr.level)))) {
        qr.matrix = qr_matrix(qr.data, qr.level);
        if (!qr.matrix)
            problems.push_back("'data' trop long pour un QR code de niveau " + std::string(1, qr.level) + " (" +
                               std::to_string(qr.data.size()) + " octets; la version 40 en contient au plus " +
                               std::to_string(qr_capacity(qr.level)) + ")");
    }
    return qr;
}

SectionFault append_qr(const Json& object, const SectionContext& context) {
    std::vector<std::string> problems;
    const bool image = member(object, "render") ? text_form(*member(object, "render")) == "image"
                                                : context.qr_render == CodeRender::image;
    const QrRequest qr = read_qr(object, problems, image);
    if (!problems.empty()) return first_problem(problems);
    Bytes& commands = context.commands;
    if (image) {
        const Bytes raster = justified_raster(qr_bitmap(*qr.matrix, qr.size, context.geometry.dots), qr.align);
        ensure_job_room(commands, raster.size());
        commands += raster;
        return {};
    }
    ensure_job_room(commands, qr.data.size() + 64);
    commands += justification(qr.align);
    commands += qr_native_commands(qr.data, qr.size, qr.level);
    commands += ESC_LEFT;
    commands += '\n';
    return {};
}

}  // namespace

void validate_qr_section(const Json& section, std::vector<std::string>& problems) { read_qr(section, problems); }

SectionFault render_qr_section(const Json& section, const SectionContext& context) {
    return append_qr(section, context);
}

}  // namespace vellora
