#include "api/routes/print_exchange.h"

#include <httplib.h>

#include <cctype>
#include <string>

#include "api/http/json_io.h"
#include "device/print_target.h"
#include "jobs/print_request.h"
#include "jobs/queued_print.h"
#include "utils/log.h"

namespace vellora {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool same_token(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Json> read_print_request(const httplib::Request& req, httplib::Response& res,
                                       std::string_view log_prefix) {
    auto body = read_json_body(req, res, "Aucune donnée reçue");
    if (!body) {
        logger().info(std::string(log_prefix) + ", type: inconnu");
        return std::nullopt;
    }
    if (auto errors = jobs::check_print_request(*body, log_prefix); !errors.empty()) {
        send_json(res, 400, {{"status", "error"}, {"message", "Données invalides"}, {"errors", errors}});
        return std::nullopt;
    }
    return body;
}

bool queue_requested(const httplib::Request& req) {
    const std::size_t count = req.get_header_value_count("Prefer");
    for (std::size_t n = 0; n < count; ++n) {
        const std::string value = req.get_header_value("Prefer", n);
        std::string_view rest = value;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view preference = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            // A preference may carry a value or parameters: "respond-async; x=y".
            if (same_token(trimmed(preference.substr(0, preference.find_first_of(";="))), "respond-async")) {
                return true;
            }
        }
    }
    return false;
}

void accept_queued_job(const httplib::Request& req, httplib::Response& res, queue::PrintQueue* print_queue,
                       const Json& body, const Bytes& job, const PrintTarget& target) {
    jobs::QueueRequest request;
    if (req.has_header("Idempotency-Key")) request.idempotency_key = req.get_header_value("Idempotency-Key");
    request.fingerprint = jobs::request_fingerprint(req.path, req.body);
    send_answer(res, jobs::queue_job(print_queue, body, job, target, request));
}

void send_answer(httplib::Response& res, const jobs::Answer& answer) {
    if (!answer.error.empty()) return send_json_error(res, answer.status, answer.error);
    if (!answer.queued_job_id.empty()) {
        res.set_header("Location", "/jobs/" + answer.queued_job_id);
        res.set_header("Preference-Applied", "respond-async");
    }
    send_json(res, answer.status, answer.body);
}

}  // namespace vellora
