#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/paper.h"
#include "escpos/escpos_commands.h"
#include "escpos/job_format.h"
#include "receipt/encode_text.h"

namespace vellora {

// How a QR code without its own "render" is drawn: the printer's own
// symbol command, or a raster picture for printers that lack it.
enum class CodeRender { native, image };

// Everything a section renderer may use besides its section object.
struct SectionContext {
    Bytes& commands;
    int max_width;
    const EncodeText& encode_text;
    std::string_view currency;
    int decimals;
    PaperGeometry geometry;  // the printer's, for the paper width
    CodeRender qr_render = CodeRender::native;
    // How barcodes without their own "render" print.
    CodeRender barcode_render = CodeRender::native;
    std::string_view cut = JobFormat{}.cut;  // the printer's feed and cut
};

// What a renderer could not print, as the log names it; empty when the
// section printed.
using SectionFault = std::string;

// One free-section type: its name, what the print route refuses in it
// (problems are texts without the "Section {i} ({type}): " prefix, one per
// problem; null when any object passes) and how it prints. A renderer
// applies defaults and returns what it cannot print instead of throwing:
// some routes compose without validating, and a request may carry a million
// faulty sections, each of which would cost an exception. Only JobTooLarge,
// which fails the whole job, is thrown.
struct SectionType {
    std::string_view name;
    void (*validate)(const Json& section, std::vector<std::string>& problems);
    SectionFault (*render)(const Json& section, const SectionContext& context);
};

// Every section type, in alphabetical order of names.
std::span<const SectionType> section_types();

// The type of that name, or nullptr.
const SectionType* find_section_type(std::string_view name);

// The names as the unknown-type message lists them: ['cut', 'feed', ...].
const std::string& section_type_list();

}  // namespace vellora
