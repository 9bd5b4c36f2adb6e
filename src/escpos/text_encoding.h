#pragma once

#include <array>
#include <iostream>
#include <string>
#include <string_view>

#include "base/encoding_names.h"
#include "base/utf8.h"
#include "escpos/escpos_commands.h"

namespace vellora {

// The one place where text (UTF-8) becomes printer bytes: code page 858 when
// every character has a code there, otherwise the whole text folded to ASCII,
// with "?" for whatever is still outside ASCII. The encoding and printer names
// never change the bytes.
Bytes safe_encode_french(std::string_view text, std::string_view encoding = ASCII_ENCODING,
                         std::string_view printer_name = {});

// The same bytes appended to a job buffer, without a temporary string when the
// text fits code page 858.
void append_safe_encode_french(Bytes& out, std::string_view text);

// The code page 858 half of safe_encode_french: appends the bytes and returns
// true when every character has a code there (after the space and currency
// replacements); otherwise leaves `out` as it was and returns false. Text
// made of pieces that each pass encodes as the whole would.
bool append_code_page_858(Bytes& out, std::string_view text);

// The same for one code point: writes its bytes (three at most) at `out` and
// returns how many, or returns -1 when code page 858 lacks it.
int code_page_858_bytes(char32_t cp, char* out);

// Code page 858 bytes of U+0080-U+00FF, where every French letter lives; 0
// where the first step replaces the character (no-break space, currency
// signs) or the code page lacks it.
extern const std::array<unsigned char, 128> LATIN1_CODE_PAGE_858;

// The code page 858 byte of the character at `pos` when it is one of those,
// read from its two UTF-8 bytes; 0 otherwise (any other character, or a
// malformed sequence). Inline: accented letters are most non-ASCII text.
inline unsigned char latin1_code_page_858(std::string_view text, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if ((b0 != 0xC2 && b0 != 0xC3) || pos + 1 >= text.size()) return 0;
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    if ((b1 & 0xC0) != 0x80) return 0;
    return LATIN1_CODE_PAGE_858[((b0 & 0x01) << 6) | (b1 & 0x3F)];
}

// Writes the code page 858 bytes of the character at `pos` (three at most) and
// moves `pos` past it; returns how many, or -1 when code page 858 lacks it.
// Inline, ASCII and accented letters first: every byte of a job passes here.
inline int next_code_page_858(std::string_view text, std::size_t& pos, char* out) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        *out = static_cast<char>(b0);
        ++pos;
        return 1;
    }
    if (const unsigned char byte = latin1_code_page_858(text, pos)) {
        *out = static_cast<char>(byte);
        pos += 2;
        return 1;
    }
    return code_page_858_bytes(next_code_point(text, pos), out);
}

// French-aware fold to ASCII-friendly text (still UTF-8): the fold table, then
// canonical decomposition with non-spacing marks dropped.
std::string convert_french_to_ascii_smart(std::string_view text);

// Console diagnostic: prints the fold of seven fixed phrases; returns true.
bool test_french_conversion(std::ostream& out = std::cout);

}  // namespace vellora
