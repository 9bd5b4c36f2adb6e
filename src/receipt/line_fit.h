#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "escpos/escpos_commands.h"
#include "receipt/encode_text.h"

namespace vellora {

// Keeping composed lines within the paper's columns. Widths here are printed
// columns: the bytes a text becomes, one column each, so a folded arrow ("->")
// or a currency sign written as letters counts as it prints.

std::size_t printed_width(std::string_view text);

// A text longer than `width` columns becomes its first code points and the
// mark, as many as keep it within `width`; a text that fits is kept whole.
std::string cut_to_width(std::string_view text, int width, std::string_view mark);

// The text broken at blanks into lines of at most `width` columns (the first
// line `first_width` when given), every line after the first led by `indent`.
// A word wider than a line is split across lines, so nothing is lost and
// nothing runs past the edge. The groups of a number written with blanks
// ("12 500") stay on one line.
std::vector<std::string> wrap_at_words(std::string_view text, int width, std::string_view indent = {},
                                       int first_width = -1);

// Fields joined by one blank, as many per line as fit, each line
// right-aligned to `width`: where amounts go when they have no room beside
// their label. A field wider than `width` stands alone.
std::vector<std::string> pack_right_aligned(const std::vector<std::string>& fields, int width);

// Appends the encoded line and `line_end` when it fits in `max_width`;
// otherwise the line wrapped at its words, each part ending with `line_end`.
void append_fitting_line(Bytes& commands, std::string_view line, int max_width, const EncodeText& encode_text,
                         std::string_view line_end = "\n");

// Appends each line encoded and followed by LF.
void append_lines(Bytes& commands, const std::vector<std::string>& lines, const EncodeText& encode_text);

}  // namespace vellora
