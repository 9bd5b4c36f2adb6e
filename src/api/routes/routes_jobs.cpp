#include <httplib.h>

#include <cstdio>
#include <string>

#include "api/http/application.h"
#include "api/http/json_io.h"
#include "api/services.h"
#include "base/json.h"
#include "base/text_excerpt.h"
#include "jobs/queued_print.h"
#include "queue/print_queue.h"
#include "utils/log.h"

namespace vellora {

namespace {

constexpr int LISTED_JOBS = 100;

// Milliseconds since 1970 as ISO 8601 UTC, "2026-12-17T05:35:20.123Z".
std::string utc_text(std::int64_t ms) {
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t in_day = seconds - days * 86400;
    // Civil date from a day count (Howard Hinnant's algorithm).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    char text[96];  // room for any 64-bit field, so nothing is ever cut
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(in_day / 3600),
                  static_cast<long long>(in_day / 60 % 60), static_cast<long long>(in_day % 60),
                  static_cast<long long>(ms - seconds * 1000));
    return text;
}

Json job_json(const queue::JobInfo& job) {
    return {{"job_id", job.job_id},
            {"state", std::string(queue::state_name(job.state))},
            {"attempts", job.attempts},
            {"last_error", job.last_error ? Json(*job.last_error) : Json(nullptr)},
            {"created", utc_text(job.created_ms)},
            {"updated", utc_text(job.updated_ms)},
            {"printer", job.printer}};
}

using QueueRoute = void (*)(queue::PrintQueue* print_queue, const httplib::Request& req, httplib::Response& res,
                            const RouteParams& params);

// A route of the queue: 503 when none is open, else the route over it.
RouteHandler with_queue(queue::PrintQueue* print_queue, QueueRoute route) {
    return [print_queue, route](const httplib::Request& req, httplib::Response& res, const RouteParams& params) {
        if (!print_queue) return send_json_error(res, 503, jobs::QUEUE_UNAVAILABLE);
        route(print_queue, req, res, params);
    };
}

void send_not_found(httplib::Response& res, const std::string& id) {
    send_json_error(res, 404, "Travail d'impression " + excerpt(id) + " introuvable");
}

void get_job(queue::PrintQueue* print_queue, const httplib::Request&, httplib::Response& res,
             const RouteParams& params) {
    const std::string& id = params.text("job_id");
    const auto job = print_queue->store().find(id);
    if (!job) return send_not_found(res, id);
    Json answer = {{"status", "success"}};
    answer.update(job_json(*job));
    send_json(res, 200, answer);
}

void list_jobs(queue::PrintQueue* print_queue, const httplib::Request& req, httplib::Response& res,
               const RouteParams&) {
    std::optional<queue::JobState> state;
    if (req.has_param("state")) {
        const std::string wanted = req.get_param_value("state");
        state = queue::parse_state(wanted);
        if (!state) {
            return send_json_error(
                res, 400, "État '" + excerpt(wanted) + "' inconnu. États valides : " + queue::state_name_list());
        }
    }
    Json jobs = Json::array();
    for (const auto& job : print_queue->store().list(state, LISTED_JOBS)) jobs.push_back(job_json(job));
    send_json(res, 200, {{"status", "success"}, {"count", jobs.size()}, {"jobs", jobs}});
}

void cancel_job(queue::PrintQueue* print_queue, const httplib::Request&, httplib::Response& res,
                const RouteParams& params) {
    const std::string& id = params.text("job_id");
    const auto outcome = print_queue->store().cancel(id, print_queue->now_ms());
    switch (outcome.status) {
        case queue::CancelStatus::not_found: return send_not_found(res, id);
        case queue::CancelStatus::too_late:
            return send_json_error(res, 409,
                                   "Le travail " + id + " ne peut plus être annulé (état : " +
                                       std::string(queue::state_name(outcome.job->state)) + ")");
        case queue::CancelStatus::cancelled:
            logger().info("Travail " + id + " annulé");
            send_json(res, 200,
                      {{"status", "success"}, {"message", "Travail annulé"}, {"job_id", id}, {"state", "cancelled"}});
    }
}

}  // namespace

void register_job_routes(Application& app, const Services& services) {
    add_route(app, "GET", "/jobs", with_queue(services.print_queue, list_jobs));
    add_route(app, "GET", "/jobs/{job_id:path}", with_queue(services.print_queue, get_job));
    add_route(app, "DELETE", "/jobs/{job_id:path}", with_queue(services.print_queue, cancel_job));
}

}  // namespace vellora
