#include "device/spooler_status.h"

#include <exception>
#include <thread>

#include "device/printer_status.h"
#include "utils/log.h"

namespace vellora {

PrinterStatus status_from_queue(const platform::SpoolerQueueState& queue) {
    if (!queue.known) return status_unknown("spooler", "Le spouleur ne renseigne pas l'état de cette imprimante");
    PrinterStatus status;
    status.source = "spooler";
    // A spooler reports faults, not their absence: what it does not report stays unknown.
    status.online = !(queue.offline || queue.stopped);
    if (queue.paper_out) {
        status.paper = "out";
    } else if (queue.paper_near_end) {
        status.paper = "near_end";
    }
    if (queue.door_open) status.cover_open = true;
    auto& errors = status.errors;
    if (queue.stopped) errors.push_back("file d'attente arrêtée");
    if (queue.offline) errors.push_back("imprimante hors ligne");
    if (queue.paper_out) errors.push_back("papier épuisé");
    if (queue.paper_near_end) errors.push_back("papier bientôt épuisé");
    if (queue.door_open) errors.push_back("capot ouvert");
    if (queue.error) {
        errors.push_back("erreur signalée par le spouleur");
        status.fault = true;
    }
    status.fault = status.fault || queue.stopped;
    const std::string list = joined_errors(status);
    status.message = blocks_printing(status) ? "Imprimante en défaut: " + list
                     : errors.empty()        ? "File d'attente prête"
                                             : "File d'attente prête (" + list + ")";
    return status;
}

PrinterStatus read_spooler_status(const std::string& printer_name) {
    try {
        const auto queue = platform::spooler().queue_state(printer_name);
        if (queue.known && !queue.detail.empty()) {
            logger().info("État de la file " + printer_name + ": " + queue.detail);
        }
        return status_from_queue(queue);
    } catch (const std::exception& e) {
        logger().warning("État de la file " + printer_name + " illisible: " + e.what());
        return status_unknown("spooler", std::string("Spouleur injoignable: ") + e.what());
    }
}

void watch_spooler_job(const std::string& printer_name, std::optional<int> job_id, std::chrono::milliseconds wait,
                       DeliveryOutcome& outcome) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        PrinterStatus status = read_spooler_status(printer_name);
        auto phase = platform::SpoolerJobPhase::unknown;
        try {
            if (job_id) phase = platform::spooler().job_phase(printer_name, *job_id);
        } catch (const std::exception& e) {
            logger().warning("État du travail " + std::to_string(*job_id) + " sur " + printer_name +
                             " illisible: " + e.what());
        }
        const bool queue_known = status.online.has_value();
        std::string reason;
        if (phase == platform::SpoolerJobPhase::failed) {
            outcome.state = "failed";
            reason = "travail abandonné par le spouleur";
        } else if (blocks_printing(status)) {
            outcome.state = "failed";
        } else if (phase == platform::SpoolerJobPhase::completed) {
            outcome.state = "printed";
            reason = "travail transmis en entier à l'imprimante";
        } else if (phase != platform::SpoolerJobPhase::waiting || std::chrono::steady_clock::now() >= deadline) {
            outcome.state = "unknown";
            reason = phase == platform::SpoolerJobPhase::waiting ? "le travail attend encore dans la file"
                     : queue_known                               ? "le spouleur ne renseigne pas l'état du travail"
                                   : "le spouleur ne renseigne pas l'état de cette imprimante";
        }
        if (!outcome.state.empty()) {
            const std::string list = joined_errors(status);
            outcome.reason = reason.empty() ? list : list.empty() ? reason : reason + " (" + list + ")";
            outcome.status = std::move(status);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

}  // namespace vellora
