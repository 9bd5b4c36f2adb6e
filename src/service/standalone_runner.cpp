#include "service/standalone_runner.h"

#include <iostream>

#include "api/app.h"
#include "api/build_constants.h"
#include "api/http/http_server.h"
#include "platform/environment.h"
#include "platform/service_host.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora {

void write_api_banner(std::ostream& out, const std::string& host, int port, bool https) {
    const std::string address = host + ":" + std::to_string(port);
    out << "🖨️  API d'impression thermique démarrée sur http://" << address << "\n"
        << "🎯 NOUVEAU: ASCII UNIVERSEL pour toutes les imprimantes\n"
        << "📋 Endpoints disponibles:\n"
        << "   • GET  /health : Vérifier le statut de l'API (ASCII universel)\n"
        << "   • GET  /printers : Lister les imprimantes avec encodage ASCII\n"
        << "   • GET  /test-printer/<id> : Test d'impression ASCII avec conversion française\n"
        << "   • GET  /test-immediate-cut/<id> : 🆕 Test coupe immédiate (problème coupe décalée)\n"
        << "   • POST /print : Impression ASCII avec conversion française automatique\n"
        << "   • GET  /encoding-test/<id> : Test de tous les encodages (ASCII recommandé)\n"
        << "   • GET  /encoding-info : Informations sur la configuration ASCII\n"
        << "   • GET  /network/test/<ip> : 🆕 Test impression WiFi/Ethernet direct (TCP port 9100)\n"
        << "   • POST /network/print : 🆕 Impression WiFi/Ethernet direct (TCP)\n"
        << "\n"
        << "🎯 ASCII universel activé pour TOUTES les imprimantes\n"
        << "🔧 Conversion française automatique: café → cafe, hôtel → hotel, €15,50 → EUR15,50\n"
        << "✅ Compatibilité maximale avec tous les modèles d'imprimantes\n";
    if (https) {
        out << "🔒 HTTPS activé\n"
            << "   → https://printer." << LOOPBACK_HOST_NAME << ":" << port << "\n";
    } else {
        out << "⚠️  Certificat SSL non trouvé, démarrage en HTTP (localhost uniquement)\n";
    }
    out.flush();
}

std::optional<CertificatePair> standalone_certificate_pair() {
    return first_complete_pair({
        platform::install_directory(),
        path_from_utf8(platform::executable_directory()),
        std::filesystem::current_path(),
    });
}

void run_api_server(const Application* app) {
    std::optional<Application> built;
    if (app == nullptr) app = &built.emplace(create_app({config()}));
    const std::string host(HOST);
    const int port = static_cast<int>(config_integer("port").value_or(PORT));
    logger().info("Démarrage de l'API d'impression thermique sur " + host + ":" + std::to_string(port));
    const auto tls = standalone_certificate_pair();
    write_api_banner(std::cout, host, port, tls.has_value());
    serve(*app, host, port, tls);
}

}  // namespace vellora
