#include "jobs/delivery_answer.h"

#include "utils/log.h"

namespace vellora::jobs {

namespace {

bool confirm_delivery_asked(const Json& body) {
    const auto it = body.find("confirm_delivery");
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

Answer send_now(const Json& body, const std::function<bool(DeliveryOutcome*)>& send, const std::string& failure_message,
                Json success) {
    DeliveryOutcome delivery;
    DeliveryOutcome* confirmation = confirm_delivery_asked(body) ? &delivery : nullptr;
    const bool sent = send(confirmation);
    if (!confirmation) {
        if (!sent) return error_answer(500, failure_message);
        return {200, std::move(success), {}, {}};
    }
    if (!sent || confirmation->state == "failed") {
        // The transport logged a job it could not send; one it sent did not come out.
        if (sent) logger().error(failure_message + ": " + confirmation->reason);
        return {500,
                Json{{"status", "error"}, {"message", failure_message}, {"delivery", delivery_json(*confirmation)}},
                {},
                {}};
    }
    success["delivery"] = delivery_json(*confirmation);
    return {200, std::move(success), {}, {}};
}

}  // namespace vellora::jobs
