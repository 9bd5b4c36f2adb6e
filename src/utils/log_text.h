#pragma once

#include <string>
#include <string_view>

namespace vellora {

// A value that came with a request, made safe for one log line: control
// characters (CR and LF above all, which would start a forged entry) become
// \r, \n, \t or \xNN, and so does each byte that is not part of a
// well-formed UTF-8 sequence (a raw Latin-1 é in a path). Other text, UTF-8
// included, is kept as it is.
std::string log_text(std::string_view value);

}  // namespace vellora
