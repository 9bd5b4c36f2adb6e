#pragma once

#include <string>
#include <string_view>

namespace vellora {

// A value that came with a request, made safe for one log line: control
// characters (CR and LF above all, which would start a forged entry) become
// \r, \n, \t or \xNN. Other text, UTF-8 included, is kept as it is.
std::string log_text(std::string_view value);

}  // namespace vellora
