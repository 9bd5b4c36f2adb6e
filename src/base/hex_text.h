#pragma once

#include <string>
#include <string_view>

namespace vellora {

// Bytes as lowercase hexadecimal, two digits each (digests, logged commands).
inline std::string hex_lower(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

}  // namespace vellora
