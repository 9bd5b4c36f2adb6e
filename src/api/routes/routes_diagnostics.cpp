#include <httplib.h>

#include <iostream>

#include "api/http/application.h"
#include "api/http/json_io.h"
#include "api/routes/printer_from_path.h"
#include "api/services.h"
#include "base/encoding_names.h"
#include "base/paper.h"
#include "device/diagnostics.h"
#include "device/printer_discovery.h"
#include "device/profile_choice.h"
#include "jobs/request_job.h"
#include "utils/config.h"

namespace vellora {

namespace {

using Request = httplib::Request;
using Response = httplib::Response;

const char* const ASCII_DESCRIPTION = "ASCII universel avec conversion française automatique";

void list_printers(const Json& settings, Response& res) {
    const auto printers = get_printers();
    Json list = Json::array();
    for (const auto& printer : printers) {
        Json entry = to_json(printer);
        const ProfileChoice profile = jobs::printer_profile(printer, settings);
        entry["profile"] = profile.profile->name;
        entry["profile_source"] = profile_source_json(profile);
        list.push_back(std::move(entry));
    }
    send_json(res, 200,
              {{"status", "success"},
               {"printers", list},
               {"default_printer_id", setting_value(settings, "default_printer_id", nullptr)},
               {"default_printer_width", setting_value(settings, "default_printer_width", paper_name(DEFAULT_PAPER))},
               {"default_encoding", ASCII_ENCODING},
               {"count", printers.size()},
               {"encoding_info",
                {{"universal_encoding", ASCII_ENCODING},
                 {"pos58_encoding", ASCII_ENCODING},
                 {"standard_encoding", ASCII_ENCODING},
                 {"force_ascii_for_all", true},
                 {"french_conversion", true},
                 {"description", ASCII_DESCRIPTION}}}});
}

void test_printer_endpoint(const RouteParams& params, Response& res) {
    auto printer = find_printer(params, res);
    if (!printer) return;
    if (!print_test(printer->name)) {
        return send_json_error(res, 500, "Échec du test d'impression sur " + printer->name);
    }
    send_json(res, 200,
              {{"status", "success"},
               {"message", "Test d'impression ASCII envoyé à " + printer->name},
               {"printer_width", paper_name(printer->width)},
               {"printer_encoding", ASCII_ENCODING},
               {"universal_ascii", true},
               {"french_conversion", true},
               {"test_type", "ascii_french_conversion"}});
}

void encoding_test_endpoint(const RouteParams& params, Response& res) {
    auto printer = find_printer(params, res);
    if (!printer) return;
    try {
        send_json(res, 200,
                  {{"status", "success"},
                   {"printer_name", printer->name},
                   {"encoding_test_results", test_all_encodings_on_printer(printer->name)},
                   {"recommended_encoding", ASCII_ENCODING},
                   {"universal_ascii", true},
                   {"note", "ASCII est maintenant l'encodage universel recommandé pour toutes les imprimantes"}});
    } catch (const std::exception& e) {
        send_json_error(res, 500, std::string("Erreur lors du test d'encodage: ") + e.what());
    }
}

void encoding_info_endpoint(const Json& settings, Response& res) {
    send_json(
        res, 200,
        {{"status", "success"},
         {"encoding_configuration",
          {{"universal_encoding", ASCII_ENCODING},
           {"description", ASCII_DESCRIPTION},
           {"benefits", Json::array({"Compatibilité maximale avec toutes les imprimantes",
                                     "Conversion française intelligente: café → cafe", "Symboles monétaires: € → EUR",
                                     "Ligatures: œ → oe, æ → ae", "Pas de problèmes de double encodage"})},
           {"conversion_examples",
            {{"café français", "cafe francais"},
             {"hôtel de luxe", "hotel de luxe"},
             {"réservation", "reservation"},
             {"15,50€", "15,50 EUR"},
             {"crème brûlée", "creme brulee"}}},
           {"force_ascii_for_all", setting_value(settings, "force_ascii_for_all", true)},
           {"allow_override", setting_value(settings, "allow_encoding_override", true)}}}});
}

void test_immediate_cut_endpoint(const RouteParams& params, Response& res) {
    auto printer = find_printer(params, res);
    if (!printer) return;
    try {
        if (!test_immediate_cut(printer->name, std::cout)) {
            return send_json_error(res, 500, "Échec du test de coupe immédiate sur " + printer->name);
        }
        send_json(res, 200,
                  {{"status", "success"},
                   {"message", "Test de coupe immédiate envoyé à " + printer->name},
                   {"instructions", Json::array({"Vérifiez que le reçu se coupe IMMÉDIATEMENT",
                                                 "Il ne doit PAS attendre un prochain job d'impression",
                                                 "Si le problème persiste, vérifiez les paramètres de l'imprimante"})},
                   {"test_type", "immediate_cut_test"},
                   {"expected_behavior", "Le reçu doit se couper automatiquement sans délai"}});
    } catch (const std::exception& e) {
        send_json_error(res, 500, std::string("Erreur lors du test de coupe immédiate: ") + e.what());
    }
}

}  // namespace

void register_diagnostic_routes(Application& app, const Services& services) {
    const Json& settings = services.settings;
    add_route(app, "GET", "/printers",
              [&settings](const Request&, Response& res, const RouteParams&) { list_printers(settings, res); });
    add_route(app, "GET", "/test-printer/{printer_id:int}",
              [](const Request&, Response& res, const RouteParams& p) { test_printer_endpoint(p, res); });
    add_route(app, "GET", "/encoding-test/{printer_id:int}",
              [](const Request&, Response& res, const RouteParams& p) { encoding_test_endpoint(p, res); });
    add_route(app, "GET", "/encoding-info", [&settings](const Request&, Response& res, const RouteParams&) {
        encoding_info_endpoint(settings, res);
    });
    add_route(app, "GET", "/test-immediate-cut/{printer_id:int}",
              [](const Request&, Response& res, const RouteParams& p) { test_immediate_cut_endpoint(p, res); });
}

}  // namespace vellora
