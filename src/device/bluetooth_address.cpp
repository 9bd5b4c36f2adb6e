#include "device/bluetooth_address.h"

namespace vellora {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<platform::BluetoothAddress> parse_bluetooth_address(std::string_view text) {
    if (text.size() != 17) return std::nullopt;
    platform::BluetoothAddress address{};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != ':') return std::nullopt;
        const int high = hex_digit(text[at]);
        const int low = hex_digit(text[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        address[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return address;
}

std::string format_bluetooth_address(const platform::BluetoothAddress& address) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i > 0) text += ':';
        text += digits[address[i] >> 4];
        text += digits[address[i] & 0x0F];
    }
    return text;
}

}  // namespace vellora
