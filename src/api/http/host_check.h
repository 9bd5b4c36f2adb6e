#pragma once

#include <string_view>

namespace vellora {

// The "Host" check against DNS rebinding: a page of another site whose name
// was pointed at this machine sends its own name as Host. Allowed: no Host at
// all, an IPv4 or bracketed IPv6 literal (LAN clients), "localhost" and its
// subdomains, "printer." + LOOPBACK_HOST_NAME, and this machine's name;
// each with or without a port. Names compare without case and without a
// final dot.
bool host_header_allowed(std::string_view host, std::string_view machine_name);

}  // namespace vellora
