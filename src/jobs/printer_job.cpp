#include "jobs/printer_job.h"

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "base/encoding_names.h"
#include "device/print_transports.h"
#include "jobs/delivery_answer.h"
#include "jobs/printer_language.h"
#include "jobs/printer_lookup.h"
#include "jobs/request_job.h"
#include "jobs/request_members.h"
#include "utils/config.h"

namespace vellora::jobs {

namespace {

// The printer position: the body's printer_id when present (null names no
// printer), else the setting. Throws for a value that is not a whole number.
std::optional<std::int64_t> requested_printer_id(const Json& body, const Json& settings) {
    auto it = body.find("printer_id");
    if (it == body.end()) return setting_integer(settings, "default_printer_id");
    if (it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) {
        throw std::invalid_argument("printer_id doit être un nombre entier, reçu: " + compact_json(*it));
    }
    return it->get<std::int64_t>();
}

}  // namespace

std::variant<PrinterJob, Answer> printer_job(const Json& body, const Json& settings) {
    const auto printer_id = requested_printer_id(body, settings);
    if (!printer_id) {
        return error_answer(400, "Aucune imprimante par défaut configurée et aucun ID d'imprimante spécifié");
    }
    auto printer = printer_at(*printer_id);
    if (!printer) return error_answer(404, printer_not_found(std::to_string(*printer_id)));
    PrinterJob job{std::move(*printer), "", "", {}};
    job.connection = job.printer.connection_type.value_or("usb");
    job.width = member_text(body, "printer_width", std::string(paper_name(job.printer.width)));
    const ProfileChoice profile = printer_profile(job.printer, settings);
    logger().info("Impression sur " + job.printer.name + " (" + job.connection + "), largeur: " + job.width);
    logger().info("Profil d'imprimante: " + std::string(profile.profile->name));
    job.bytes = in_printer_language(
        print_request_job(body, job.width, job.printer.name, settings, job_format(*profile.profile)), *profile.profile,
        paper_of(job.width));
    return job;
}

Answer print_now(const Json& body, const PrinterJob& job) {
    return send_now(body, [&](DeliveryOutcome* delivery) { return print_smart(job.printer, job.bytes, delivery); },
                    "Échec de l'impression sur " + job.printer.name,
                    {{"status", "success"},
                     {"message", "Donnees imprimees sur " + job.printer.name},
                     {"printer_width", job.width},
                     {"encoding_used", ASCII_ENCODING},
                     {"connection_type", job.connection},
                     {"universal_ascii", true},
                     {"conversion_applied", true}});
}

}  // namespace vellora::jobs
