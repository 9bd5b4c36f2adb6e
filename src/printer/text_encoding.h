#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "printer/escpos_commands.h"

namespace vellora {

// The one place where text (UTF-8) becomes printer bytes: code page 858 when
// every character has a code there, otherwise the whole text folded to ASCII,
// with "?" for whatever is still outside ASCII. The encoding and printer names
// never change the bytes.
Bytes safe_encode_french(std::string_view text, std::string_view encoding = "ascii",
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

// French-aware fold to ASCII-friendly text (still UTF-8): the fold table, then
// canonical decomposition with non-spacing marks dropped.
std::string convert_french_to_ascii_smart(std::string_view text);

// Console diagnostic: prints the fold of seven fixed phrases; returns true.
bool test_french_conversion(std::ostream& out = std::cout);

}  // namespace vellora
