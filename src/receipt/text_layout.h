#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace vellora {

// True when every byte is below 0x80. Inline: every item name is tested.
inline bool is_ascii(std::string_view text) { return ascii_prefix_length(text) == text.size(); }

// Line layout counts Unicode code points of UTF-8 text (a malformed byte
// counts as one).
std::size_t code_point_count(std::string_view text);

// The first `count` code points of the text (all of it when shorter).
std::string_view first_code_points(std::string_view text, std::size_t count);

// A text longer than `width` becomes its first width - mark length code
// points followed by the mark, so that it is exactly `width` long.
void append_cut(std::string& out, std::string_view text, std::size_t width, std::string_view mark);

// Blanks on the left (right-aligned) or on the right (left-aligned) up to
// `width` code points; a longer text is left whole.
void append_right_aligned(std::string& out, std::string_view text, std::size_t width);
void append_left_aligned(std::string& out, std::string_view text, std::size_t width);

// Unicode white space (the characters a trim or a word split skips).
bool is_white_space(char32_t cp);
std::string_view trim_white_space(std::string_view text);
std::vector<std::string_view> split_words(std::string_view text);

// Splits at LF, CR, CR LF, VT, FF, U+001C-U+001E, U+0085, U+2028, U+2029.
// A final break adds no empty line; a text without a break (the empty text
// included) is one line. One line at a time: a text of millions of breaks
// needs no list of them.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) : text_(text) {}
    // The next line, or false when there is none left.
    bool next(std::string_view& line);

private:
    std::string_view text_;
    std::size_t position_ = 0;
    bool given_ = false;  // a line was given
    bool done_ = false;
};
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace vellora
