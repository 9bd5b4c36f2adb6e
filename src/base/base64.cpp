#include "base/base64.h"

#include <array>
#include <cstdint>

namespace vellora {

std::string base64_encode(std::string_view bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6) out.push_back(ALPHABET[(group >> shift) & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        const std::uint32_t group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
        out.push_back(ALPHABET[group >> 18]);
        out.push_back(ALPHABET[(group >> 12) & 63]);
        out.push_back(rest == 2 ? ALPHABET[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> decode_base64(std::string_view text) {
    static constexpr auto TABLE = [] {
        std::array<std::int8_t, 256> t{};
        t.fill(-1);
        constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; i < alphabet.size(); ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
        return t;
    }();
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t group = 0;
    int in_group = 0, pads = 0;
    for (char c : text) {
        if (c == '=') {
            // Padding ends the data once it completes a group; elsewhere it is skipped.
            if (in_group >= 2 && in_group + ++pads >= 4) {
                if (in_group == 2) out.push_back(static_cast<char>(group >> 4));
                if (in_group == 3) {
                    out.push_back(static_cast<char>(group >> 10));
                    out.push_back(static_cast<char>((group >> 2) & 0xFF));
                }
                return out;
            }
            continue;
        }
        const std::int8_t v = TABLE[static_cast<unsigned char>(c)];
        if (v < 0) continue;
        group = (group << 6) | static_cast<std::uint32_t>(v);
        if (++in_group == 4) {
            out.push_back(static_cast<char>((group >> 16) & 0xFF));
            out.push_back(static_cast<char>((group >> 8) & 0xFF));
            out.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            in_group = 0;
            pads = 0;
        }
    }
    if (in_group != 0) return std::nullopt;
    return out;
}

}  // namespace vellora
