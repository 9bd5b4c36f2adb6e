#include "api/http/host_check.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "api/build_constants.h"

namespace vellora {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ipv4_literal(std::string_view s) {
    int parts = 0;
    while (true) {
        std::size_t n = 0;
        int value = 0;
        while (n < s.size() && is_digit(s[n])) {
            value = value * 10 + (s[n] - '0');
            if (++n > 3) return false;
        }
        if (n == 0 || value > 255) return false;
        ++parts;
        s.remove_prefix(n);
        if (s.empty()) return parts == 4;
        if (s.front() != '.' || parts == 4) return false;
        s.remove_prefix(1);
    }
}

// The inside of "[...]": hex groups, colons, maybe an IPv4 tail, maybe "%zone".
bool is_ipv6_literal(std::string_view s) {
    const std::string_view address = s.substr(0, s.find('%'));
    const std::string_view zone = address.size() < s.size() ? s.substr(address.size() + 1) : std::string_view();
    if (address.find(':') == std::string_view::npos) return false;
    const bool address_ok = std::all_of(address.begin(), address.end(),
                                        [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
    const bool zone_ok = std::all_of(
        zone.begin(), zone.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; });
    return address_ok && zone_ok && (address.size() == s.size() || !zone.empty());
}

bool is_port(std::string_view s) { return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), is_digit); }

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

bool host_header_allowed(std::string_view host, std::string_view machine_name) {
    if (host.empty()) return true;
    if (host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && !(rest.front() == ':' && is_port(rest.substr(1)))) return false;
        return is_ipv6_literal(host.substr(1, close - 1));
    }
    std::string_view name = host;
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
        if (!is_port(name.substr(colon + 1))) return false;
        name = name.substr(0, colon);
    }
    if (is_ipv4_literal(name)) return true;
    if (name.ends_with('.')) name.remove_suffix(1);
    const std::string n = lower(name);
    if (n.empty()) return false;
    if (n == "localhost" || n.ends_with(".localhost")) return true;
    if (n == "printer." + lower(LOOPBACK_HOST_NAME)) return true;
    return !machine_name.empty() && n == lower(machine_name);
}

}  // namespace vellora
