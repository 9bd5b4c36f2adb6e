#include "receipt/code_sections.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "base/json.h"
#include "escpos/barcode_symbol.h"
#include "escpos/code_bitmap.h"
#include "escpos/qr_symbol.h"
#include "receipt/body_lines.h"
#include "receipt/job_size.h"
#include "receipt/receipt_error.h"
#include "receipt/value_text.h"

namespace vellora {

namespace {

// 'key', as messages name a field (built by appending: GCC 12 warns
// wrongly about "'" + std::string).
std::string quoted(std::string_view key) {
    std::string text = "'";
    text += key;
    text += '\'';
    return text;
}

// A whole number of a field in [low, high]; the fallback when absent. A
// value out of range or not a whole number adds one problem.
int read_whole(const Json& object, std::string_view key, int low, int high, int fallback,
               std::vector<std::string>& problems) {
    const Json* value = member(object, key);
    if (!value) return fallback;
    if (value->is_number()) {
        const double number = value->get<double>();
        // The test is on the value, so 6.0 passes as 6 and 6.5 does not. The range is compared as
        // double before the cast, because casting a number such as 1e300 to int would be
        // undefined.
        if (std::floor(number) == number && number >= low && number <= high) return static_cast<int>(number);
    }
    std::string problem = quoted(key);
    problem += " doit être un nombre entier de " + std::to_string(low) + " à " + std::to_string(high) + " (reçu: ";
    problem += shown_value(*value);
    problems.push_back(problem + ")");
    // A bad value also yields the fallback, so that the caller can go on and gather the problems
    // of the other members. The result therefore means nothing by itself: look at `problems`
    // before using it.
    return fallback;
}

// The problems of one object as its renderer's fault: the first one.
SectionFault first_problem(std::vector<std::string>& problems) {
    // Moves the message out of the vector, so its first entry must not be read afterwards.
    return problems.empty() ? SectionFault() : std::move(problems.front());
}

// A fault of the fixed layouts' members fails the whole receipt.
void throw_fault(SectionFault fault) {
    if (!fault.empty()) throw ReceiptError(std::move(fault));
}

// One of the allowed texts; the fallback when absent.
std::string_view read_choice(const Json& object, std::string_view key, std::initializer_list<std::string_view> choices,
                             std::string_view fallback, std::vector<std::string>& problems) {
    const Json* value = member(object, key);
    if (!value) return fallback;
    if (value->is_string()) {
        // Returns the matching entry of `choices` rather than the JSON text, so with literal
        // choices the view stays valid after the object is gone.
        for (std::string_view choice : choices)
            if (value->get_ref<const std::string&>() == choice) return choice;
    }
    std::string problem = quoted(key) + " doit valoir ";
    std::size_t i = 0;
    for (std::string_view choice : choices) {
        // `i` counts the choices written so far, this one included, and the last gets " ou " in
        // front. Three choices give "'left', 'center' ou 'right'".
        if (i > 0) problem += ++i == choices.size() ? " ou " : ", ";
        else ++i;
        problem += quoted(choice);
    }
    problem += " (reçu: ";
    problem += shown_value(*value);
    problems.push_back(problem + ")");
    return fallback;
}

// The text to encode: required, non-empty text.
std::string_view read_data(const Json& object, std::vector<std::string>& problems) {
    const Json* data = member(object, "data");
    // The view points into the JSON object, which must outlive any request that holds it.
    if (data && data->is_string() && !data->get_ref<const std::string&>().empty())
        return data->get_ref<const std::string&>();
    // A string that gets this far is empty, so it shares the message for missing data; the other
    // branch is left with values of a wrong type.
    if (!data || data->is_null() || (data->is_string()))
        problems.emplace_back("champ 'data' requis (texte non vide)");
    else
        problems.push_back("'data' doit être un texte (reçu: " + shown_value(*data) + ")");
    return {};
}

// The empty fallback stands for a refused value: the result is then nullopt, as for an absent
// member, but `problems` has a message.
std::optional<CodeRender> read_render(const Json& object, std::vector<std::string>& problems) {
    if (!member(object, "render")) return std::nullopt;
    const std::string_view render = read_choice(object, "render", {"native", "image"}, "", problems);
    if (render.empty()) return std::nullopt;
    return render == "image" ? CodeRender::image : CodeRender::native;
}

// Any text other than "80mm" counts as the narrower paper.
int paper_width_dots(std::string_view printer_width) { return printer_width == "80mm" ? 576 : 384; }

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
    // A refused level falls back to 'M'. Comparing the number of problems before and after tells
    // that case apart, so the data is not measured against a level that nobody asked for.
    const std::size_t before = problems.size();
    qr.level = read_choice(object, "error_correction", {"L", "M", "Q", "H"}, "M", problems).front();
    const bool level_known = problems.size() == before;
    qr.align = read_choice(object, "align", {"left", "center", "right"}, "center", problems);
    qr.render = read_render(object, problems);
    if (!qr.data.empty() && level_known &&
        (need_matrix || qr.data.size() > static_cast<std::size_t>(qr_capacity(qr.level)))) {
        // Data above the byte-mode capacity is not refused on its length alone: the attempt to
        // build the matrix decides. Shorter data skips this work when no matrix is needed.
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
    // The choice must be made before read_qr, which has to know whether to build the matrix. The
    // object's own `render` wins over the setting in the context; a value that is neither "image"
    // nor "native" ends in a problem below.
    const bool image = member(object, "render") ? text_form(*member(object, "render")) == "image"
                                                : context.qr_render == CodeRender::image;
    const QrRequest qr = read_qr(object, problems, image);
    // This return is what makes `*qr.matrix` valid below: with `image` set and no problems, the
    // data is not empty, the level is known and the matrix was made.
    if (!problems.empty()) return first_problem(problems);
    Bytes& commands = context.commands;
    if (image) {
        const Bytes raster = justified_raster(qr_bitmap(*qr.matrix, qr.size, paper_width_dots(context.printer_width)),
                                              qr.align);
        ensure_job_room(commands, raster.size());
        commands += raster;
        return {};
    }
    // The 64 bytes on top of the data leave room for the justification, the command bytes around
    // the data and the line feed.
    ensure_job_room(commands, qr.data.size() + 64);
    commands += justification(qr.align);
    commands += qr_native_commands(qr.data, qr.size, qr.level);
    // Justification stays in force in the printer until changed, so it is put back to left for
    // whatever prints next.
    commands += ESC_LEFT;
    commands += '\n';
    return {};
}

// `format` and `text` can be relied on just when read_barcode has added no problem; the other
// members hold usable defaults even then.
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
    // The lookup is assigned inside the second condition: a known format is stored there and its
    // branch has nothing left to do, while an unknown one leaves `format` empty and goes on to the
    // message.
    const Json* format = member(object, "format");
    if (!format || format->is_null()) {
        problems.emplace_back("champ 'format' requis");
    } else if (format->is_string() && (barcode.format = barcode_format(format->get_ref<const std::string&>()))) {
    } else {
        problems.push_back("format " + shown_value(*format) +
                           " inconnu. Formats valides: ['code128', 'code39', 'ean13', 'ean8', 'itf', 'upca']");
    }
    const std::string_view data = read_data(object, problems);
    // What data is valid depends on the format, so with an unknown format the data is checked just
    // for being non-empty text. barcode_text returns the text to print, or nothing and a reason in
    // `problem`.
    if (barcode.format && !data.empty()) {
        std::string problem;
        if (auto text = barcode_text(*barcode.format, data, problem)) barcode.text = std::move(*text);
        else problems.push_back(problem);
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
    // An absent `render` is nullopt, which differs from `image`, so the barcode prints natively.
    // Unlike append_qr, this does not consult `context.qr_render`.
    if (barcode.render != CodeRender::image) {
        commands += barcode_native_commands(*barcode.format, barcode.text, barcode.height, barcode.width, barcode.hri);
    } else {
        const int paper = paper_width_dots(context.printer_width);
        const auto bitmap = barcode_bitmap(*barcode.format, barcode.text, barcode.height, barcode.width, paper);
        // Whether the bars fit depends on the paper, which the validator does not know, so this
        // fault can appear for a section that passed validation.
        if (!bitmap) return "code-barres trop large pour le papier (" + std::to_string(paper) + " points)";
        // The human-readable text prints as a line of text, as the printer would put it.
        const auto hri_line = [&] {
            context.encode_text.append(commands, barcode.text);
            append_lf(commands);
        };
        // The text goes through the job buffer in print order: before the raster for 1, after it
        // for 2, and not at all for 0.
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

// These defaults are also the whole pulse for `open_drawer: true`, which is rendered from an empty
// object.
struct DrawerPulse {
    int pin = 2;
    int on_ms = 100;
    int off_ms = 500;
};

DrawerPulse read_drawer(const Json& object, std::vector<std::string>& problems) {
    DrawerPulse pulse;
    if (const Json* pin = member(object, "pin")) {
        // The JSON number must be of integer type, so 2.0 is refused here although read_whole
        // would take it. Reading 64 bits first keeps a large number from being cut down to 2 or 5.
        if (pin->is_number_integer() && (pin->get<std::int64_t>() == 2 || pin->get<std::int64_t>() == 5)) {
            pulse.pin = pin->get<int>();
        } else {
            problems.push_back("'pin' doit valoir 2 ou 5 (reçu: " + shown_value(*pin) + ")");
        }
    }
    pulse.on_ms = read_whole(object, "on_ms", 50, 500, pulse.on_ms, problems);
    pulse.off_ms = read_whole(object, "off_ms", 50, 500, pulse.off_ms, problems);
    return pulse;
}

// Takes the buffer instead of a SectionContext, since append_open_drawer has no context to give.
SectionFault append_pulse(Bytes& commands, const Json& object) {
    std::vector<std::string> problems;
    const DrawerPulse pulse = read_drawer(object, problems);
    if (!problems.empty()) return first_problem(problems);
    commands += drawer_pulse_command(pulse.pin, pulse.on_ms, pulse.off_ms);
    return {};
}

void add_prefixed(std::vector<std::string>& problems, std::string_view prefix, std::vector<std::string>&& found) {
    for (std::string& problem : found) problems.push_back(std::string(prefix) + problem);
}

}  // namespace

// Leaves `need_matrix` at true, so the code is really built and data that is too long is reported
// whichever way it will print.
void validate_qr_section(const Json& section, std::vector<std::string>& problems) { read_qr(section, problems); }

SectionFault render_qr_section(const Json& section, const SectionContext& context) {
    return append_qr(section, context);
}

void validate_barcode_section(const Json& section, std::vector<std::string>& problems) {
    read_barcode(section, problems);
}

SectionFault render_barcode_section(const Json& section, const SectionContext& context) {
    return append_barcode(section, context);
}

void validate_drawer_section(const Json& section, std::vector<std::string>& problems) { read_drawer(section, problems); }

SectionFault render_drawer_section(const Json& section, const SectionContext& context) {
    return append_pulse(context.commands, section);
}

void validate_receipt_codes(const Json& receipt_data, std::vector<std::string>& problems) {
    if (const Json* qr = member(receipt_data, "qr"); is_given(qr)) {
        if (!qr->is_object()) {
            problems.push_back("'data.qr' doit être un objet (reçu: " + shown_value(*qr) + ")");
        } else {
            // The messages are gathered in a list of their own, as the prefix must go on these and
            // not on what the caller already has in `problems`.
            std::vector<std::string> found;
            read_qr(*qr, found);
            add_prefixed(problems, "'data.qr': ", std::move(found));
        }
    }
    // `false` and `true` have nothing more to check, so both skip the block.
    if (const Json* drawer = member(receipt_data, "open_drawer"); drawer && !drawer->is_boolean()) {
        if (!drawer->is_object()) {
            problems.push_back("'data.open_drawer' doit être true, false ou un objet (reçu: " + shown_value(*drawer) +
                               ")");
        } else {
            std::vector<std::string> found;
            read_drawer(*drawer, found);
            add_prefixed(problems, "'data.open_drawer': ", std::move(found));
        }
    }
}

void append_receipt_qr(const Json& receipt_data, const SectionContext& context) {
    const Json* qr = member(receipt_data, "qr");
    if (!is_given(qr)) return;
    throw_fault(append_qr(required_object(*qr, "qr"), context));
}

void append_open_drawer(Bytes& commands, const Json& receipt_data) {
    const Json* drawer = member(receipt_data, "open_drawer");
    // Null and false both mean no pulse, the same as an absent member.
    if (!drawer || drawer->is_null() || (drawer->is_boolean() && !drawer->get<bool>())) return;
    if (drawer->is_boolean()) {
        // An empty object makes read_drawer keep its defaults: pin 2, 100 ms on and 500 ms off.
        throw_fault(append_pulse(commands, Json::object()));
        return;
    }
    if (!drawer->is_object())
        throw ReceiptError("'open_drawer' doit être true, false ou un objet (reçu: " + shown_value(*drawer) + ")");
    throw_fault(append_pulse(commands, *drawer));
}

}  // namespace vellora
