/*
 * Picks a certificate and key that sit in the same folder, trying folders in the caller's order.
 */
#include "utils/certificate_pair.h"

#include <system_error>

namespace vellora {

std::optional<CertificatePair> first_complete_pair(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        CertificatePair pair{folder / "cert.pem", folder / "key.pem"};
        // With error codes, a file that cannot be checked counts as absent instead of throwing.
        std::error_code ec1, ec2;
        if (std::filesystem::exists(pair.cert, ec1) && std::filesystem::exists(pair.key, ec2)) return pair;
    }
    return std::nullopt;
}

}  // namespace vellora
