#pragma once

#include <string_view>

namespace vellora {

// The web page's client (vellora.js.in with this build's loopback host name),
// compiled into the program so that the service serves it without a file.
std::string_view client_script_text();

}  // namespace vellora
