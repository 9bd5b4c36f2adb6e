#pragma once

#include <string_view>

#include "preview/dot_image.h"

namespace vellora {

// Longest picture drawn: 12.5 m of paper. A job that feeds further (a large
// raw text, thousands of feed commands) stops there, so its picture stays a
// few megabytes whatever the job holds.
inline constexpr int MAX_PICTURE_HEIGHT = 100000;

struct ReceiptPicture {
    DotImage image;
    // Commands and control bytes passed over without drawing anything: those
    // of known length (fixed, or given in their bytes) are skipped whole, an
    // ESC, GS or FS command of unknown length by its two bytes only.
    int skipped_commands = 0;
    bool truncated = false;  // the job went past MAX_PICTURE_HEIGHT
    // How many times the printer broke a line because its text ran past the
    // paper's edge: a composed line that does not fit shows here without
    // comparing pictures.
    int wrapped_lines = 0;
};

// What a thermal printer with the given printable width would print for an
// ESC/POS job: Font A and Font B text in code page 858 (emphasis, underline,
// reverse, double height and width, GS ! sizes, justification, tab stops),
// line feeds, ESC d and ESC J feeds at the job's line spacing, GS v 0 raster
// images, full and partial cuts drawn as dashed lines between the pieces of
// paper, QR codes and barcodes. The job is read through the command reader
// (escpos/command_reader.h), as the dump reads it: other commands are passed
// over whole, parameters and data included. The picture ends where the paper
// has come out: at the last cut, or below it when the job printed or fed past
// it (an uncut tail, as it hangs out of the printer). Never throws (except
// when memory runs out).
ReceiptPicture render_escpos(std::string_view job, int paper_width_dots);

}  // namespace vellora
