// The machine's trusted roots (the installer runs elevated).
#include <windows.h>
// After windows.h:
#include <wincrypt.h>

#include <vector>

#include "base/hex_text.h"
#include "platform/windows/installer_system/failure.h"
#include "platform/windows/installer_system/file_io.h"
#include "platform/windows/installer_system/win32_facilities.h"
#include "platform/windows/owned_handle.h"

namespace vellora::platform::installer_win32 {

namespace {

void close_store(HCERTSTORE store) { CertCloseStore(store, 0); }
using CertificateStore = OwnedHandle<HCERTSTORE, &close_store>;
using CertificateContext = OwnedHandle<PCCERT_CONTEXT, &CertFreeCertificateContext>;

CertificateStore open_machine_roots() {
    CertificateStore store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                         CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_OPEN_EXISTING_FLAG, L"Root"));
    if (!store) fail(GetLastError());
    return store;
}

class Win32Certificates final : public Certificates {
public:
    std::string add_machine_root(const std::string& pem_path) override {
        const std::string pem = read_all(pem_path);
        DWORD der_size = 0;
        if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                  &der_size, nullptr, nullptr))
            fail(GetLastError(), pem_path);
        std::vector<BYTE> der(der_size);
        if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                                  &der_size, nullptr, nullptr))
            fail(GetLastError(), pem_path);
        CertificateStore store = open_machine_roots();
        CertificateContext added;
        if (!CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(), der_size,
                                              CERT_STORE_ADD_REPLACE_EXISTING, added.out()))
            fail(GetLastError(), pem_path);
        BYTE hash[20];
        DWORD hash_size = sizeof hash;
        if (!CertGetCertificateContextProperty(added.get(), CERT_SHA1_HASH_PROP_ID, hash, &hash_size))
            fail(GetLastError(), pem_path);
        return hex_lower({reinterpret_cast<const char*>(hash), hash_size});
    }

    void remove_machine_root(const std::string& thumbprint) override {
        std::vector<BYTE> hash;
        for (std::size_t i = 0; i + 1 < thumbprint.size(); i += 2)
            hash.push_back(static_cast<BYTE>(std::stoi(thumbprint.substr(i, 2), nullptr, 16)));
        CRYPT_HASH_BLOB blob{static_cast<DWORD>(hash.size()), hash.data()};
        CertificateStore store = open_machine_roots();
        PCCERT_CONTEXT found =
            CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &blob, nullptr);
        if (!found) return;
        // CertDeleteCertificateFromStore frees the context, whatever its outcome.
        if (!CertDeleteCertificateFromStore(found)) fail(GetLastError());
    }
};

}  // namespace

std::unique_ptr<Certificates> make_certificates() { return std::make_unique<Win32Certificates>(); }

}  // namespace vellora::platform::installer_win32
