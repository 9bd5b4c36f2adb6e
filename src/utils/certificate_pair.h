#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace vellora {

struct CertificatePair {
    std::filesystem::path cert;  // PEM certificate
    std::filesystem::path key;   // PEM private key
};

// The first folder that holds both cert.pem and key.pem; a folder with only
// one of them does not count.
std::optional<CertificatePair> first_complete_pair(const std::vector<std::filesystem::path>& folders);

}  // namespace vellora
