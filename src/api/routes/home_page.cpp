#include "api/routes/home_page.h"

#include <fstream>
#include <stdexcept>

#include "utils/paths.h"

namespace vellora {

const std::string& home_page_html() {
    static const std::string page = R"HTML(<!DOCTYPE html>
<html lang="fr">
<head>
    <meta charset="UTF-8">
    <meta name="viewport" content="width=device-width, initial-scale=1.0">
    <title>API d'Impression Thermique</title>
    <style>
        body {
            font-family: Arial, sans-serif;
            line-height: 1.6;
            max-width: 800px;
            margin: 0 auto;
            padding: 20px;
            background-color: #1a1a2e;
            color: #ffffff;
        }
        h1 {
            color: #6c5ce7;
            border-bottom: 2px solid #6c5ce7;
            padding-bottom: 10px;
        }
        .status {
            display: inline-block;
            background-color: #00b894;
            color: #ffffff;
            padding: 5px 15px;
            border-radius: 20px;
            font-weight: bold;
        }
        .highlight {
            background: linear-gradient(45deg, #6c5ce7, #a29bfe);
            border: 2px solid #6c5ce7;
            border-radius: 8px;
            padding: 15px 20px;
            margin: 20px 0;
        }
        .feature {
            background-color: #2f2f50;
            border-left: 4px solid #6c5ce7;
            border-radius: 4px;
            padding: 15px 20px;
            margin: 20px 0;
        }
        .endpoints {
            background-color: #252541;
            border-radius: 8px;
            padding: 15px 20px;
            margin: 20px 0;
        }
        .endpoint {
            margin: 12px 0;
        }
        .method {
            display: inline-block;
            color: #ffffff;
            padding: 2px 8px;
            border-radius: 4px;
            font-size: 0.85em;
            font-weight: bold;
            margin-right: 8px;
        }
        .get {
            background-color: #00b894;
        }
        .post {
            background-color: #6c5ce7;
        }
        .path {
            font-family: monospace;
            font-weight: bold;
            color: #a29bfe;
        }
        .description {
            color: #a0a0a0;
            margin-left: 20px;
        }
        .footer {
            text-align: center;
            color: #666;
            font-size: 0.85em;
            border-top: 1px solid #666;
            margin-top: 30px;
            padding-top: 15px;
        }
    </style>
</head>
<body>
    <div class="status">🟢 API Active - ASCII Universel</div>
    <h1>🖨️ API d'Impression Thermique</h1>
    <p>Cette API permet d'imprimer sur une imprimante thermique depuis une application web avec <strong>encodage ASCII universel</strong> et conversion française intelligente.</p>

    <div class="highlight">
        <h3>🎯 NOUVEAU: ASCII Universel</h3>
        <p><strong>Toutes les imprimantes</strong> utilisent maintenant l'encodage ASCII par défaut avec conversion française automatique.</p>
        <ul>
            <li>POS-58, Epson, Star, Generic → <strong>ASCII</strong></li>
            <li>Conversion optimisée: café → cafe, hôtel → hotel, €15,50 → EUR15,50</li>
            <li>Compatibilité maximale avec tous les modèles d'imprimantes</li>
        </ul>
    </div>

    <div class="feature">
        <h3>✨ Fonctionnalités</h3>
        <ul>
            <li><strong>ASCII universel</strong> : Même encodage pour toutes les imprimantes</li>
            <li><strong>Conversion française optimisée</strong> : café → cafe, hôtel → hotel, 15,50€ → 15,50 EUR</li>
            <li><strong>Fallback intelligent</strong> : Si l'encodage échoue, essaie automatiquement les alternatives</li>
            <li><strong>Support multi-formats</strong> : Reçus standard, hôtel, mixte</li>
            <li><strong>Auto-détection largeur</strong> : 58mm et 80mm détectés automatiquement</li>
        </ul>
    </div>

    <div class="endpoints">
        <h3>🔗 Endpoints disponibles</h3>
        <div class="endpoint">
            <span class="method get">GET</span><span class="path">/health</span>
            <div class="description">Vérifie si l'API est en cours d'exécution et affiche la configuration ASCII</div>
        </div>
        <div class="endpoint">
            <span class="method get">GET</span><span class="path">/printers</span>
            <div class="description">Liste toutes les imprimantes avec largeur détectée et encodage ASCII universel</div>
        </div>
        <div class="endpoint">
            <span class="method get">GET</span><span class="path">/test-printer/{printer_id}</span>
            <div class="description">Imprime un test ASCII avec conversion française sur l'imprimante spécifiée</div>
        </div>
        <div class="endpoint">
            <span class="method get">GET</span><span class="path">/test-immediate-cut/{printer_id}</span>
            <div class="description">🆕 Teste la coupe immédiate (résout le problème de coupe décalée)</div>
        </div>
        <div class="endpoint">
            <span class="method post">POST</span><span class="path">/print</span>
            <div class="description">Imprime les données reçues avec encodage ASCII universel et conversion française</div>
        </div>
        <div class="endpoint"><span class="method post">POST</span><span class="path">/preview</span><div class="description">Aperçu du ticket en image PNG, sans imprimante (JSON avec avertissements si Accept: application/json)</div></div>
    </div>

    <div class="feature">
        <h3>🎯 Configuration d'encodage</h3>
        <p><strong>Par défaut :</strong> ASCII (universel) avec conversion française automatique</p>
        <p><strong>Disponibles :</strong> ascii (recommandé) - cp1252 - cp850 - cp437 - latin1</p>
        <p><strong>Spécifiez <code>"encoding": "ascii"</code> dans vos requêtes pour utiliser l'optimisation par défaut</strong></p>
    </div>

    <div class="feature">
        <h3>🩺 Diagnostic de ce navigateur</h3>
        <p id="diagnostic">Vérification en cours…</p>
    </div>

    <div class="footer">
        <p><strong>API d'Impression Thermique v1.0.0</strong><br>
        ASCII Universel • Conversion française optimisée • Compatibilité maximale</p>
    </div>
    <script src="/vellora.js"></script>
    <script>
        // What a web page would be told in this browser (Vellora.connect).
        (function () {
            var line = document.getElementById('diagnostic');
            if (!window.Vellora) {
                line.textContent = "Le script /vellora.js n'a pas pu être chargé.";
                return;
            }
            var port = Number(location.port) || (location.protocol === 'https:' ? 443 : 80);
            Vellora.connect({ port: port }).then(function (found) {
                line.textContent = found.message;
                line.setAttribute('data-code', found.code);
            });
        })();
    </script>
</body>
</html>
)HTML";
    return page;
}

void create_static_content(const std::filesystem::path& static_dir) {
    std::filesystem::create_directories(static_dir);
    const auto file = static_dir / "index.html";
    std::ofstream out(file, std::ios::out | std::ios::trunc | std::ios::binary);
    const std::string& page = home_page_html();
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.close();
    if (!out) throw std::runtime_error("impossible d'écrire la page d'accueil " + path_to_utf8(file));
}

}  // namespace vellora
