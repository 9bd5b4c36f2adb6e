#include "device/printer_status.h"

#include <exception>

#include "base/json.h"
#include "device/spooler_status.h"
#include "device/transport_table.h"
#include "utils/log.h"

namespace vellora {

namespace {

constexpr char DLE = 0x10;
constexpr char EOT = 0x04;

// Every real-time status byte has bits 1 and 4 set and bits 0 and 7 clear.
bool is_status_byte(std::uint8_t byte) { return (byte & 0x93) == 0x12; }

bool bit(std::uint8_t byte, std::uint8_t mask) { return (byte & mask) != 0; }

void describe(PrinterStatus& status) {
    if (!status.online && status.paper == "unknown" && !status.cover_open && !status.drawer_open) {
        status.message = "L'imprimante ne répond pas aux demandes d'état";
    } else if (blocks_printing(status)) {
        status.message = "Imprimante en défaut: " + joined_errors(status);
    } else if (!status.errors.empty()) {
        status.message = "Imprimante prête (" + joined_errors(status) + ")";
    } else {
        status.message = "Imprimante prête";
    }
}

}  // namespace

Json to_json(const PrinterStatus& status) {
    const auto maybe = [](const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); };
    return Json{{"status", "success"},
                {"online", maybe(status.online)},
                {"paper", status.paper},
                {"cover_open", maybe(status.cover_open)},
                {"drawer_open", maybe(status.drawer_open)},
                {"errors", status.errors},
                {"source", status.source},
                {"message", status.message}};
}

std::string joined_errors(const PrinterStatus& status) {
    std::string result;
    for (const auto& text : status.errors) result += (result.empty() ? "" : ", ") + text;
    return result;
}

bool blocks_printing(const PrinterStatus& status) {
    return status.fault || status.paper == "out" || status.cover_open.value_or(false) || !status.online.value_or(true);
}

std::string realtime_status_request(int n) { return std::string{DLE, EOT, static_cast<char>(n)}; }

PrinterStatus decode_realtime_status(const RealtimeReplies& replies) {
    PrinterStatus status;
    const auto& printer = replies[0];
    const auto& offline_cause = replies[1];
    const auto& error_cause = replies[2];
    const auto& paper = replies[3];
    if (printer) {
        status.online = !bit(*printer, 0x08);
        // Pin 3 of the drawer kick-out connector reads high while the drawer's switch is open.
        status.drawer_open = bit(*printer, 0x04);
    }
    if (offline_cause) status.cover_open = bit(*offline_cause, 0x04);
    if (paper) {
        status.paper = bit(*paper, 0x60) ? "out" : bit(*paper, 0x0C) ? "near_end" : "ok";
    } else if (offline_cause && bit(*offline_cause, 0x20)) {
        status.paper = "out";  // stopped by the paper-end sensor
    }

    auto& errors = status.errors;
    if (status.online == false) errors.push_back("imprimante hors ligne");
    if (status.paper == "out") errors.push_back("papier épuisé");
    if (status.paper == "near_end") errors.push_back("papier bientôt épuisé");
    if (status.cover_open == true) errors.push_back("capot ouvert");
    if (offline_cause && bit(*offline_cause, 0x08)) errors.push_back("avance du papier par le bouton");
    const auto fault = [&](bool present, const char* text) {
        if (!present) return;
        errors.push_back(text);
        status.fault = true;
    };
    fault(offline_cause && bit(*offline_cause, 0x40), "impression arrêtée par une erreur");
    fault(error_cause && bit(*error_cause, 0x08), "erreur de coupe");
    fault(error_cause && bit(*error_cause, 0x20), "erreur irrécupérable");
    fault(error_cause && bit(*error_cause, 0x40), "erreur récupérable automatiquement");
    describe(status);
    return status;
}

RealtimeReplies query_realtime_status(PrinterLink& link, std::chrono::milliseconds wait) {
    RealtimeReplies replies;
    // Bytes the printer sent earlier (automatic status) are no answer to these requests.
    while (!link.read(64, LinkClock::now()).empty()) {
    }
    for (int n = 1; n <= REALTIME_STATUS_KINDS; ++n) {
        link.send(realtime_status_request(n));
        const std::string answer = link.read(1, LinkClock::now() + wait);
        // A printer that let one request go unanswered would answer the next
        // ones late, and each answer would be taken for the following request.
        if (answer.empty()) break;
        const auto byte = static_cast<std::uint8_t>(answer[0]);
        if (is_status_byte(byte)) replies[static_cast<std::size_t>(n - 1)] = byte;
    }
    return replies;
}

PrinterStatus status_unknown(std::string source, std::string message) {
    PrinterStatus status;
    status.source = std::move(source);
    status.message = std::move(message);
    return status;
}

namespace {

// The connection itself failed: the only case that counts as off line.
PrinterStatus unreachable(const PrintTarget& target, const std::string& what, const std::exception& e) {
    PrinterStatus status;
    status.online = false;
    status.errors.push_back("imprimante hors ligne");
    status.message = "Imprimante " + target_text(target) + " " + what + ": " + e.what();
    logger().warning(status.message);
    return status;
}

}  // namespace

PrinterStatus read_printer_status(const PrintTarget& target) {
    if (transport_of(target.kind).spooled) return read_spooler_status(target.address);
    const auto link = make_printer_link(target);
    try {
        link->open();
    } catch (const std::exception& e) {
        return unreachable(target, "injoignable", e);
    }
    if (!link->two_way()) {
        return status_unknown("printer", "Cette liaison ne renvoie pas l'état de l'imprimante");
    }
    try {
        return decode_realtime_status(query_realtime_status(*link));
    } catch (const std::exception& e) {
        return unreachable(target, "ne répond plus (liaison rompue)", e);
    }
}

}  // namespace vellora
