#include <openssl/evp.h>

#include <stdexcept>

#include "base/hex_text.h"
#include "platform/sha256.h"

namespace vellora::platform {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    // Also runs when the constructor throws, because state_ is already built; EVP_MD_CTX_free
    // accepts null.
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 indisponible");
}

// Defined here because unique_ptr needs the complete State to delete it.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 en echec");
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->context, digest, &size) != 1) throw std::runtime_error("SHA-256 en echec");
    return hex_lower({reinterpret_cast<const char*>(digest), size});
}

}  // namespace vellora::platform
