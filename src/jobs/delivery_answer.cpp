#include "jobs/delivery_answer.h"

#include "api/http/json_io.h"
#include "base/json.h"
#include "utils/log.h"

namespace vellora {

bool confirm_delivery_asked(const Json& body) {
    const auto it = body.find("confirm_delivery");
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

void send_print_answer(httplib::Response& res, bool sent, const DeliveryOutcome* confirmation,
                       const std::string& failure_message, Json success) {
    if (!confirmation) {
        if (!sent) return send_json_error(res, 500, failure_message);
        return send_json(res, 200, success);
    }
    if (!sent || confirmation->state == "failed") {
        // The transport logged a job it could not send; one it sent did not come out.
        if (sent) logger().error(failure_message + ": " + confirmation->reason);
        return send_json(res, 500,
                         Json{{"status", "error"}, {"message", failure_message}, {"delivery", delivery_json(*confirmation)}});
    }
    success["delivery"] = delivery_json(*confirmation);
    send_json(res, 200, success);
}

}  // namespace vellora
