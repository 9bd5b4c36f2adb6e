#include "device/diagnostics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

#include "base/encoding_names.h"
#include "base/json.h"
#include "device/print_transports.h"
#include "device/printer_discovery.h"
#include "escpos/text_encoding.h"
#include "platform/local_time.h"
#include "utils/log.h"

namespace vellora {

namespace {

// Where a printed text wider than `columns` breaks: the blank that leaves the
// two lines most even when both then fit (the fixed texts of a ticket),
// otherwise the last blank within the line, otherwise the line's end (one
// long word). Returns the length of the first line and of the blank after it.
std::pair<std::size_t, std::size_t> line_break(std::string_view printed, std::size_t columns) {
    std::size_t best = 0, best_longer = printed.size();
    for (std::size_t i = printed.find(' '); i != std::string_view::npos; i = printed.find(' ', i + 1)) {
        const std::size_t longer = std::max(i, printed.size() - i - 1);
        if (longer <= columns && longer < best_longer) {
            best = i;
            best_longer = longer;
        }
    }
    if (best > 0) return {best, 1};
    const std::size_t blank = printed.rfind(' ', columns);
    if (blank != std::string_view::npos && blank > 0) return {blank, 1};
    return {columns, 0};
}

// Appends lines of text (encoded for the printer), each with its line feed.
// A text wider than the paper is broken at a blank, so the printer never
// splits a word; the words stay as written.
struct TicketWriter {
    const std::string& printer_name;
    Bytes bytes;
    std::size_t columns = 32;

    TicketWriter& line(std::string_view text) {
        const Bytes encoded = safe_encode_french(text, ASCII_ENCODING, printer_name);
        std::string_view rest = encoded;
        while (rest.size() > columns) {
            const auto [length, blank] = line_break(rest, columns);
            bytes += rest.substr(0, length);
            bytes += '\n';
            rest.remove_prefix(length + blank);
        }
        bytes += rest;
        bytes += '\n';
        return *this;
    }
    TicketWriter& raw(std::string_view command) {
        bytes += command;
        return *this;
    }
};

constexpr const char* FRENCH_SAMPLES[] = {"Café français → Cafe francais", "Hôtel de luxe → Hotel de luxe",
                                          "Réservation → Reservation",     "À bientôt → A bientot",
                                          "François → Francois",           "15,50€ → 15,50 EUR",
                                          "Crème brûlée → Creme brulee"};

constexpr const char* ENCODING_TEST_PHRASE = "Café français: éèàùç € 15,50";
constexpr const char* TESTED_ENCODINGS[] = {"ascii", "cp1252", "cp850", "cp437", "latin1"};

std::string ascii_sample(const Bytes& bytes) {
    std::string sample;
    for (unsigned char c : bytes.substr(0, 50)) {
        if (c >= 0x80) {
            sample += "\xEF\xBF\xBD";  // U+FFFD
        } else {
            sample += static_cast<char>(c);
        }
    }
    return sample;
}

std::string left_aligned(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

std::string format_ticket_time(const std::tm& local) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

Bytes compose_test_ticket(const std::string& printer_name, const std::tm& now) {
    TicketWriter ticket{printer_name, {}};
    ticket.raw(get_robust_init_command(printer_name)).raw(get_codepage_command(ASCII_ENCODING));
    const Paper width = detect_printer_width(printer_name);
    ticket.columns = paper_geometry(width).columns;
    ticket.raw(ESC_CENTER).raw(ESC_BOLD_ON).raw(ESC_DOUBLE_HEIGHT_ON);
    ticket.line("TEST D'IMPRESSION");
    ticket.raw(ESC_DOUBLE_HEIGHT_OFF).raw(ESC_BOLD_OFF).raw("\n");
    ticket.raw(ESC_LEFT);
    ticket.line("Imprimante: " + printer_name);
    ticket.line("Type: " + std::string(paper_name(width)));
    ticket.line("Encodage: ascii (ASCII universel)");
    ticket.line("Date: " + format_ticket_time(now)).raw("\n");
    ticket.line("=== TEST FRANÇAIS → ASCII ===");
    for (const char* sample : FRENCH_SAMPLES) ticket.line(sample);
    ticket.raw("\n");
    ticket.raw(ESC_CENTER);
    ticket.line("*** ASCII UNIVERSEL - TEST OK ***").raw("\n\n");
    ticket.raw(get_robust_cut_command(printer_name));
    return ticket.bytes;
}

Bytes compose_cut_test(const std::string& printer_name, const std::tm& now) {
    TicketWriter ticket{printer_name, {}};
    ticket.raw(get_robust_init_command(printer_name)).raw(get_codepage_command(ASCII_ENCODING));
    ticket.raw(ESC_CENTER).raw(ESC_BOLD_ON);
    ticket.line("TEST COUPE IMMÉDIATE");
    ticket.raw(ESC_BOLD_OFF).raw("\n");
    ticket.raw(ESC_LEFT);
    ticket.line("Imprimante: " + printer_name);
    ticket.line("Date: " + format_ticket_time(now)).raw("\n");
    ticket.line("Ce reçu DOIT se couper");
    ticket.line("immédiatement après impression");
    ticket.line("sans attendre le prochain job.").raw("\n");
    ticket.raw(ESC_CENTER).raw(ESC_BOLD_ON);
    ticket.line("*** COUPE FORCÉE ***");
    ticket.raw(ESC_BOLD_OFF);
    ticket.raw(get_robust_cut_command(printer_name));
    return ticket.bytes;
}

bool print_test(const std::string& printer_name, DeliveryOutcome* confirmation) {
    return print_raw(printer_name, compose_test_ticket(printer_name, platform::local_now()), confirmation);
}

bool test_immediate_cut(const std::string& printer_name, std::ostream& console) {
    logger().info("🧪 TEST DE COUPE IMMÉDIATE pour " + printer_name);
    const bool sent = print_raw(printer_name, compose_cut_test(printer_name, platform::local_now()));
    if (sent) {
        console << "✅ Test de coupe immédiate envoyé à " << printer_name << '\n'
                << "🔍 Vérifiez que le reçu se coupe IMMÉDIATEMENT\n"
                << "❌ Si il ne se coupe pas, le problème persiste\n";
    } else {
        console << "❌ Échec du test sur " << printer_name << '\n';
    }
    return sent;
}

Json test_all_encodings_on_printer(const std::string& printer_name) {
    logger().info("Test de tous les encodages sur " + printer_name + " (ASCII recommandé)");
    Json report = Json::object();
    for (const char* encoding : TESTED_ENCODINGS) {
        const bool recommended = std::string_view(encoding) == ASCII_ENCODING;
        try {
            const Bytes encoded = safe_encode_french(ENCODING_TEST_PHRASE, encoding, printer_name);
            report[encoding] = {{"success", true},
                                {"actual_encoding", encoding},
                                {"encoded_length", encoded.size()},
                                {"sample", ascii_sample(encoded)},
                                {"recommended", recommended}};
        } catch (const std::exception& e) {
            report[encoding] = {
                {"success", false}, {"error", e.what()}, {"actual_encoding", encoding}, {"recommended", false}};
        }
    }
    return report;
}

Json print_encoding_test_results(const std::string& printer_name, std::ostream& console) {
    Json report = test_all_encodings_on_printer(printer_name);
    console << "\n🧪 RÉSULTATS TEST ENCODAGE - " << printer_name << '\n' << std::string(60, '=') << '\n';
    for (const auto& [encoding, result] : report.items()) {
        if (result.value("success", false)) {
            console << "✅ " << left_aligned(encoding, 8) << " → "
                    << left_aligned(result.value("actual_encoding", ""), 8) << " (" << result.value("encoded_length", 0)
                    << " bytes)" << (result.value("recommended", false) ? " ⭐ RECOMMANDÉ" : "") << '\n'
                    << "   Aperçu: " << result.value("sample", "") << '\n';
        } else {
            console << "❌ " << left_aligned(encoding, 8) << " → ÉCHEC: " << result.value("error", "") << '\n';
        }
        console << '\n';
    }
    console << "🎯 RECOMMANDATION: ASCII est maintenant l'encodage universel pour toutes les imprimantes\n"
            << "   → Conversion française automatique: café → cafe, hôtel → hotel\n"
            << "   → Symboles: 15,50€ → 15,50 EUR\n";
    return report;
}

}  // namespace vellora
