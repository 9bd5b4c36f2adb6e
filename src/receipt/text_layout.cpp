#include "receipt/text_layout.h"

#include <cstdint>
#include <cstring>

#include "base/utf8.h"

namespace vellora {

namespace {

bool is_line_break(char32_t cp) {
    switch (cp) {
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029: return true;
        default: return false;
    }
}

}  // namespace

// In ASCII text bytes and code points agree, which saves the walk; "café" takes 5 bytes and counts
// 4.
std::size_t code_point_count(std::string_view text) {
    if (is_ascii(text)) return text.size();
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

std::string_view first_code_points(std::string_view text, std::size_t count) {
    if (is_ascii(text)) return text.substr(0, count);
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) next_code_point(text, pos);
    return text.substr(0, pos);
}

void append_cut(std::string& out, std::string_view text, std::size_t width, std::string_view mark) {
    if (code_point_count(text) <= width) {
        out += text;
        return;
    }
    // Width 10 with the mark "..." keeps 7 code points. The mark is measured in bytes, which
    // equals its code points when it is ASCII. The zero floor stops the unsigned subtraction from
    // wrapping when the mark is longer than the width; the mark is then written alone.
    const std::size_t keep = width > mark.size() ? width - mark.size() : 0;
    out += first_code_points(text, keep);
    out += mark;
}

void append_right_aligned(std::string& out, std::string_view text, std::size_t width) {
    const std::size_t length = code_point_count(text);
    // The test also guards the unsigned subtraction: "7.50" in width 7 gets three blanks, an
    // overlong text none.
    if (length < width) out.append(width - length, ' ');
    out += text;
}

void append_left_aligned(std::string& out, std::string_view text, std::size_t width) {
    const std::size_t length = code_point_count(text);
    out += text;
    if (length < width) out.append(width - length, ' ');
}

bool is_white_space(char32_t cp) {
    if (cp >= 0x09 && cp <= 0x0D) return true;
    if (cp >= 0x1C && cp <= 0x20) return true;
    switch (cp) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return cp >= 0x2000 && cp <= 0x200A;
    }
}

std::string_view trim_white_space(std::string_view text) {
    // Common case: ASCII at both ends, so only ASCII blanks can be trimmed there.
    const auto ascii_blank = [](char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); };
    std::size_t first = 0, last = text.size();
    while (first < last && ascii_blank(text[first])) ++first;
    while (last > first && ascii_blank(text[last - 1])) --last;
    if (first == last) return text.substr(0, 0);
    if (static_cast<unsigned char>(text[first]) < 0x80 && static_cast<unsigned char>(text[last - 1]) < 0x80)
        return text.substr(first, last - first);

    // A non-ASCII end may be a wide blank such as U+00A0, so the whole text is decoded. A begin
    // still at text.size() means no visible character yet. For U+00A0, "A B", U+00A0, begin
    // becomes 2 and end 5, keeping the inner blank.
    std::size_t begin = text.size(), end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (!is_white_space(next_code_point(text, pos))) {
            if (begin == text.size()) begin = start;
            end = pos;
        }
    }
    if (begin == text.size()) return text.substr(0, 0);
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t word_start = 0;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const bool blank = is_white_space(next_code_point(text, pos));
        // A word closes where the blank starts, so runs of blanks give no empty words.
        if (blank && in_word) {
            words.push_back(text.substr(word_start, start - word_start));
            in_word = false;
        } else if (!blank && !in_word) {
            word_start = start;
            in_word = true;
        }
    }
    if (in_word) words.push_back(text.substr(word_start));
    return words;
}

bool LineSplitter::next(std::string_view& line) {
    if (done_) return false;
    for (std::size_t pos = position_; pos < text_.size();) {
        const std::size_t start = pos;
        const char32_t cp = next_code_point(text_, pos);
        if (!is_line_break(cp)) continue;
        line = text_.substr(position_, start - position_);
        // CR LF is one break; without this step "a\r\nb" would yield an empty line in between.
        if (cp == 0x0D && pos < text_.size() && text_[pos] == '\n') ++pos;
        position_ = pos;
        given_ = true;
        return true;
    }
    // The rest after the last break, or the one line of a text without any.
    done_ = true;
    // After "a\n" the position is at the end and a line was given, so nothing follows. An empty
    // text has given none yet and still yields its one empty line.
    if (position_ >= text_.size() && given_) return false;
    line = text_.substr(position_);
    return true;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    LineSplitter splitter(text);
    for (std::string_view line; splitter.next(line);) lines.push_back(line);
    return lines;
}

}  // namespace vellora
