#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellora::installer {

// SHA-256 (FIPS 180-4), fed in pieces: the installer checks its own payload
// before any system library is trusted with it, on every platform alike.
class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    // The digest in lower-case hexadecimal; the object is spent afterwards.
    std::string hex_digest();

private:
    void block(const unsigned char* p);
    std::array<std::uint32_t, 8> h_;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace vellora::installer
