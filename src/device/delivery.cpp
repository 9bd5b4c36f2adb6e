#include "device/delivery.h"

#include <exception>

#include "base/json.h"
#include "device/printer_link.h"
#include "device/printer_status.h"
#include "device/spooler_status.h"
#include "device/transport_table.h"

namespace vellora {

namespace {

void judge(DeliveryOutcome& outcome, PrinterStatus status) {
    if (blocks_printing(status)) {
        outcome.state = "failed";
        outcome.reason = joined_errors(status);
    } else if (!status.online.has_value() && status.paper == "unknown") {
        outcome.state = "unknown";
        outcome.reason = "l'imprimante n'a pas répondu aux demandes d'état";
    } else {
        outcome.state = "printed";
        outcome.reason = "travail reçu, l'imprimante ne signale aucun défaut";
    }
    outcome.status = std::move(status);
}

}  // namespace

DeliveryOutcome deliver_impossible(const std::string& reason) {
    DeliveryOutcome outcome;
    outcome.error = reason;
    outcome.state = "failed";
    outcome.reason = "envoi impossible: " + reason;
    return outcome;
}

Json delivery_json(const DeliveryOutcome& outcome) {
    return Json{{"state", outcome.state},
                {"reason", outcome.reason},
                {"status", outcome.status ? to_json(*outcome.status) : Json(nullptr)}};
}

DeliveryOutcome deliver(const PrintTarget& target, const Bytes& job, bool confirm, std::chrono::milliseconds wait) {
    DeliveryOutcome outcome;
    std::optional<PrinterStatus> status;
    std::optional<int> job_id;
    try {
        const auto link = make_printer_link(target);
        link->open();
        link->send(job);
        if (confirm && link->two_way()) {
            // After the whole job: a printer answers in the order it reads.
            try {
                status = decode_realtime_status(query_realtime_status(*link));
            } catch (const std::exception& e) {
                outcome.state = "unknown";
                outcome.reason = std::string("liaison rompue pendant la demande d'état: ") + e.what();
            }
        }
        link->close();
        job_id = link->job_id();
    } catch (const std::exception& e) {
        outcome = deliver_impossible(e.what());
        if (!confirm) outcome.state = outcome.reason = "";
        return outcome;
    }
    outcome.sent = true;
    if (!confirm || !outcome.state.empty()) return outcome;
    if (status) {
        judge(outcome, std::move(*status));
    } else if (transport_of(target.kind).spooled) {
        watch_spooler_job(target.address, job_id, wait, outcome);
    } else {
        outcome.state = "unknown";
        outcome.reason = "cette liaison ne renvoie pas l'état de l'imprimante";
        outcome.status = status_unknown("printer", "Cette liaison ne renvoie pas l'état de l'imprimante");
    }
    return outcome;
}

}  // namespace vellora
