// Step 2: mkcert (bundled, or downloaded and checked), the certificate pair,
// and the local authority among the machine's trusted roots.
#include <algorithm>
#include <cctype>
#include <exception>

#include "installer/added_entries.h"
#include "installer/install_steps.h"
#include "installer/step_support.h"

namespace vellora::installer {

namespace {

const std::string HTTPS_OFF = "HTTPS desactive \xE2\x80\x94 l'API tournera en HTTP.";

bool same_digest(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(a);
    lower(b);
    return a == b;
}

}  // namespace

bool step_setup_https(platform::Processes& processes, platform::Files& files, platform::Web& web,
                      platform::Certificates& certificates, const InstallPlan& plan, const LogFn& log) {
    InstallReport& report = *plan.report;
    log("Configuration HTTPS (certificat local)...");
    const std::string bundled = plan.source_dir + "\\mkcert.exe";
    if (files.exists(bundled)) {
        files.copy_file(bundled, MKCERT_EXE);
        log("mkcert embarque copie.");
    } else if (files.exists(MKCERT_EXE) && plan.mkcert_sha256.empty()) {
        log("mkcert deja installe.");
    } else {
        log("Telechargement de mkcert...");
        try {
            // Without a known digest nothing downloaded could be trusted.
            if (plan.mkcert_sha256.empty()) throw platform::InstallerSystemError("empreinte SHA-256 non configuree");
            web.download(plan.mkcert_url, MKCERT_EXE);
            const std::string digest = files.sha256_file(MKCERT_EXE);
            if (!same_digest(digest, plan.mkcert_sha256))
                throw platform::InstallerSystemError("empreinte SHA-256 inattendue : " + digest);
        } catch (const std::exception& e) {
            // Whatever arrived is never run.
            try {
                if (files.exists(MKCERT_EXE)) files.remove_file(MKCERT_EXE);
            } catch (const std::exception&) {
            }
            log(std::string("Avertissement : impossible de telecharger mkcert (") + e.what() + ")");
            log(HTTPS_OFF);
            report.warnings.push_back("HTTPS desactive : mkcert indisponible");
            return true;
        }
        log("mkcert telecharge.");
    }

    // The authority lives in the install folder (CAROOT), not in the profile
    // of whoever typed the administrator password.
    files.create_directories(CA_DIR, true);
    if (!grant(processes, log,
               quoted(CA_DIR) + " /inheritance:r /grant:r " + SID_SYSTEM + ":(OI)(CI)F " + SID_ADMINISTRATORS +
                   ":(OI)(CI)F /T /Q"))
        report.warnings.push_back("droits de l'autorite locale non restreints");
    const std::string mkcert = "set \"CAROOT=" + std::string(CA_DIR) + "\"&& " + quoted(MKCERT_EXE);

    // An upgrade or a repair keeps the pair that browsers already trust, when
    // the authority in the install folder made it.
    const bool keep =
        files.exists(CERT_FILE) && files.exists(KEY_FILE) && files.exists(std::string(CA_DIR) + "\\rootCA.pem");
    if (!keep) {
        log("Generation du certificat SSL...");
        processes.set_working_directory(INSTALL_DIR);
        // The first run also makes the authority (an RSA key): more than 30 s on a slow machine.
        const auto cert =
            processes.run(mkcert + " -cert-file cert.pem -key-file key.pem printer." + LOOPBACK_HOST_NAME, 120);
        if (cert.exit_code != 0 || !files.exists(CERT_FILE)) {
            log("Avertissement cert : " + message_of(cert));
            log(HTTPS_OFF);
            report.warnings.push_back("HTTPS desactive : certificat non genere");
            return true;
        }
    }
    if (!grant(processes, log,
               quoted(KEY_FILE) + " /inheritance:r /grant:r " + SID_SYSTEM + ":F " + SID_ADMINISTRATORS + ":F /Q"))
        report.warnings.push_back("droits de key.pem non restreints");
    log(keep ? "Certificat SSL existant conserve : cert.pem / key.pem" : "Certificat SSL genere : cert.pem / key.pem");

    // Trusted for every user of the machine: the LocalMachine root store.
    log("Installation du certificat de confiance (CA)...");
    try {
        const std::string thumbprint = certificates.add_machine_root(std::string(CA_DIR) + "\\rootCA.pem");
        record_added(files, {AddedKind::root_certificate, thumbprint, "", ""});
        log("Autorite locale ajoutee aux racines de confiance de l'ordinateur.");
    } catch (const std::exception& e) {
        log(std::string("Avertissement CA : ") + first_characters(e.what(), 200));
        report.warnings.push_back("autorite locale non approuvee : les navigateurs refuseront le certificat");
    }
    report.https = true;
    log("HTTPS actif : " + https_address());
    return true;
}

}  // namespace vellora::installer
