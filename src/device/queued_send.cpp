#include "device/queued_send.h"

#include <exception>

#include "base/json.h"
#include "device/print_target.h"
#include "device/print_transports.h"

namespace vellora {

namespace {

using queue::SendOutcome;
using queue::SendResult;

// A job the printer took but that did not come out (paper out, cover open,
// queue stopped, aborted by the spooler) is sent again once the printer is
// back; one the printer took without a word is printed, since sending it
// again could print it twice.
SendOutcome outcome_of(bool sent, const DeliveryOutcome& delivery, const std::string& failure) {
    if (sent && delivery.state != "failed") return {SendResult::printed, ""};
    // A send that failed is said by the transport in the log, in the system's words.
    if (!sent || delivery.reason.empty()) return {SendResult::retry, failure};
    return {SendResult::retry, failure + " : " + delivery.reason};
}

// The first words of the answer the job's route would have given.
std::string failure_of(const PrintTarget& target) {
    if (listed(target)) return "Échec de l'impression sur " + target.name;
    return std::string(transport_of(target.kind).refused) + device_name(target);
}

}  // namespace

SendOutcome send_queued_job(const std::string& bytes, const std::string& stored) {
    PrintTarget target;
    try {
        target = print_target_from_json(Json::parse(stored));
    } catch (const UnknownTransport& e) {
        return {SendResult::failed, std::string("Destination du travail inconnue : ") + e.what()};
    } catch (const std::exception& e) {
        return {SendResult::failed, std::string("Destination du travail illisible : ") + e.what()};
    }
    DeliveryOutcome delivery;
    const bool sent = send_to_target(target, bytes, &delivery);
    return outcome_of(sent, delivery, failure_of(target));
}

}  // namespace vellora
