#include "receipt/line_fit.h"

#include <algorithm>

#include "escpos/text_encoding.h"
#include "receipt/text_layout.h"

namespace vellora {

namespace {

std::size_t columns(int width) { return width > 0 ? static_cast<std::size_t>(width) : 0; }

// Bytes of the longest start of `word` within `width` columns; at least one
// code point, so that splitting a word always moves on.
std::size_t fitting_prefix(std::string_view word, std::size_t width) {
    std::size_t pos = 0, used = 0;
    while (pos < word.size()) {
        std::size_t next = pos;
        next_code_point(word, next);
        const std::size_t w = printed_width(word.substr(pos, next - pos));
        if (pos > 0 && used + w > width) break;
        used += w;
        pos = next;
    }
    return pos;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The words of a text, with the groups of a number written with blanks
// ("12 500", "15/01/2024 12:31") kept as one: a line never breaks inside it.
std::vector<std::string_view> unbroken_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::string_view word : split_words(text)) {
        if (!words.empty() && is_digit(words.back().back()) && is_digit(word.front())) {
            const char* start = words.back().data();
            words.back() = std::string_view(start, static_cast<std::size_t>(word.data() + word.size() - start));
        } else {
            words.push_back(word);
        }
    }
    return words;
}

}  // namespace

std::size_t printed_width(std::string_view text) {
    if (is_ascii(text)) return text.size();
    // Measured without the encoder's fold, which logs every text it has to
    // patch: the line is logged once, when it is written.
    Bytes code_page;
    if (append_code_page_858(code_page, text)) return code_page.size();
    return code_point_count(convert_french_to_ascii_smart(text));  // what is left outside ASCII prints as "?"
}

std::string cut_to_width(std::string_view text, int width, std::string_view mark) {
    if (printed_width(text) <= columns(width)) return std::string(text);
    const std::size_t room = columns(width) > mark.size() ? columns(width) - mark.size() : 0;
    // Code points first, then fewer while folding makes them wider.
    std::size_t keep = std::min(room, code_point_count(text));
    std::string cut;
    for (;;) {
        cut.assign(first_code_points(text, keep));
        cut += mark;
        if (keep == 0 || printed_width(cut) <= columns(width)) return cut;
        --keep;
    }
}

std::vector<std::string> wrap_at_words(std::string_view text, int width, std::string_view indent, int first_width) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t current_width = 0;
    const std::size_t indent_width = printed_width(indent);
    const std::size_t first = first_width < 0 ? columns(width) : columns(first_width);
    const std::size_t later = columns(width) - std::min(columns(width), indent_width);
    const auto line_width = [&] { return lines.empty() ? first : later; };
    const auto finish = [&] {
        if (current.empty()) return;
        lines.push_back(lines.empty() ? std::move(current) : std::string(indent) + current);
        current.clear();
        current_width = 0;
    };
    for (std::string_view word : unbroken_words(text)) {
        const std::size_t w = printed_width(word);
        if (!current.empty() && current_width + 1 + w <= line_width()) {
            current += ' ';
            current += word;
            current_width += 1 + w;
            continue;
        }
        finish();
        if (w <= line_width()) {
            current.assign(word);
            current_width = w;
            continue;
        }
        // Too wide for any line: in pieces, the last one left open for the next word.
        while (!word.empty()) {
            const std::size_t length = fitting_prefix(word, line_width());
            current.assign(word.substr(0, length));
            current_width = printed_width(current);
            word.remove_prefix(length);
            if (!word.empty()) finish();
        }
    }
    finish();
    return lines;
}

std::vector<std::string> pack_right_aligned(const std::vector<std::string>& fields, int width) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t current_width = 0;
    const auto finish = [&] {
        if (current_width < columns(width)) current.insert(0, columns(width) - current_width, ' ');
        lines.push_back(std::move(current));
        current.clear();
        current_width = 0;
    };
    for (const std::string& field : fields) {
        const std::size_t w = printed_width(field);
        if (current_width > 0 && current_width + 1 + w > columns(width)) finish();
        if (current_width > 0) {
            current += ' ';
            ++current_width;
        }
        current += field;
        current_width += w;
    }
    if (current_width > 0) finish();
    return lines;
}

void append_fitting_line(Bytes& commands, std::string_view line, int max_width, const EncodeText& encode_text,
                         std::string_view line_end) {
    if (printed_width(line) <= columns(max_width)) {
        encode_text.append(commands, line);
        commands += line_end;
        return;
    }
    for (const std::string& part : wrap_at_words(line, max_width)) {
        encode_text.append(commands, part);
        commands += line_end;
    }
}

void append_lines(Bytes& commands, const std::vector<std::string>& lines, const EncodeText& encode_text) {
    for (const std::string& line : lines) {
        encode_text.append(commands, line);
        commands.push_back('\n');
    }
}

}  // namespace vellora
