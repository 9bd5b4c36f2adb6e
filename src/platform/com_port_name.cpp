/*
 * Turns a port name such as com3 into the Windows device path \\.\COM3, or gives nothing when the
 * name is not valid.
 */
#include "platform/serial_port.h"

namespace vellora::platform {

std::optional<std::string> com_port_path(std::string_view name) {
    if (name.starts_with("\\\\.\\")) name.remove_prefix(4);
    // Leaves one to three digits after COM, so number stays below 1000 and cannot overflow.
    if (name.size() < 4 || name.size() > 6) return std::nullopt;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(name[0]) != 'C' || upper(name[1]) != 'O' || upper(name[2]) != 'M') return std::nullopt;
    const std::string_view digits = name.substr(3);
    if (digits[0] == '0') return std::nullopt;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number > 256) return std::nullopt;
    // Windows needs this prefix from COM10 upwards.
    return "\\\\.\\COM" + std::string(digits);
}

}  // namespace vellora::platform
