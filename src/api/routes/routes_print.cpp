// POST /print: a receipt or a raw text for a printer of the list, sent now or queued.
#include <httplib.h>

#include <exception>
#include <variant>

#include "api/http/application.h"
#include "api/http/json_io.h"
#include "api/routes/print_exchange.h"
#include "api/services.h"
#include "device/print_target.h"
#include "jobs/printer_job.h"
#include "utils/log.h"

namespace vellora {

namespace {

void print_endpoint(const httplib::Request& req, httplib::Response& res, const Services& services) {
    try {
        const auto body = read_print_request(req, res, "Requête d'impression reçue");
        if (!body) return;
        auto prepared = jobs::printer_job(*body, services.settings);
        if (const auto* refused = std::get_if<jobs::Answer>(&prepared)) return send_answer(res, *refused);
        const auto& job = std::get<jobs::PrinterJob>(prepared);
        const auto target = print_target_of(job.printer);
        if (target && queue_requested(req)) {
            return accept_queued_job(req, res, services.print_queue, *body, job.bytes, *target);
        }
        send_answer(res, jobs::print_now(*body, job));
    } catch (const std::exception& e) {
        logger().error(std::string("Erreur lors de l'impression: ") + e.what());
        send_json_error(res, 500, e.what());
    }
}

}  // namespace

void register_print_routes(Application& app, const Services& services) {
    add_route(app, "POST", "/print",
              [services](const httplib::Request& req, httplib::Response& res, const RouteParams&) {
                  print_endpoint(req, res, services);
              });
}

}  // namespace vellora
