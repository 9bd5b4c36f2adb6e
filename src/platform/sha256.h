#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vellora::platform {

// SHA-256 fed in pieces, computed by the system's own library: BCrypt on
// Windows (System32 only, as the installer loads no other DLL), OpenSSL's
// libcrypto elsewhere. Throws std::runtime_error when the library refuses.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest in lower-case hexadecimal; the object is spent afterwards.
    std::string hex_digest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vellora::platform
