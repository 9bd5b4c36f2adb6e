#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "platform/sha256.h"
#include "base/hex_text.h"

namespace vellora::platform {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The hash goes before the provider it was created from. A null handle means that the step
    // never succeeded.
    ~State() {
        if (hash) BCryptDestroyHash(hash);
        if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    // If either call fails, the throw still destroys state_, which releases whatever was opened.
    if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) != 0)
        throw std::runtime_error("SHA-256 indisponible");
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    // BCryptHashData takes at most a ULONG at a time.
    while (!bytes.empty()) {
        const ULONG n = static_cast<ULONG>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
        if (BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), n, 0) != 0)
            throw std::runtime_error("SHA-256 en echec");
        bytes.remove_prefix(n);
    }
}

// Call once, after the last update: a finished CNG hash object takes no more data.
std::string Sha256::hex_digest() {
    unsigned char digest[32];
    if (BCryptFinishHash(state_->hash, digest, sizeof digest, 0) != 0) throw std::runtime_error("SHA-256 en echec");
    return hex_lower({reinterpret_cast<const char*>(digest), sizeof digest});
}

}  // namespace vellora::platform
