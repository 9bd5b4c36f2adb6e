#include "gui/model/printers_model.h"

#include <algorithm>
#include <limits>

#include "base/encoding_names.h"
#include "gui/model/setting_values.h"
#include "platform/spooler.h"

namespace vellora::gui {

std::string printer_status(const PrinterRecord& printer, const Json& settings) {
    if (default_printer_id(settings) == printer.id) return "Par défaut";
    return printer.is_default ? "Système" : "Disponible";
}

PrinterListing read_printers() {
    PrinterListing listing;
    // The listing itself never fails (it logs and goes on with the other
    // sources), so the spooler is asked first to tell "none" from "unreachable".
    try {
        (void)platform::spooler().enumerate_printers();
    } catch (const std::exception& e) {
        listing.spooler_error = e.what();
    }
    listing.printers = get_printers();
    return listing;
}

std::string spooler_unreachable_text(const std::string& error_text) {
    return "Le spouleur d'impression est injoignable (" + error_text +
           ") : les imprimantes ne peuvent pas être listées.";
}

std::vector<PrinterRow> printer_rows(const std::vector<PrinterRecord>& printers, const Json& settings) {
    std::vector<PrinterRow> rows;
    rows.reserve(printers.size());
    for (const auto& p : printers) {
        rows.push_back({{p.name, printer_status(p, settings), std::string(paper_name(p.width)),
                         p.encoding.empty() ? ASCII_ENCODING : p.encoding, p.port, std::to_string(p.id)}});
    }
    return rows;
}

std::optional<std::size_t> default_row(const std::vector<PrinterRow>& rows, const Json& settings) {
    const auto wanted = default_printer_id(settings);
    if (!wanted) return std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (auto id = row_printer_id(rows[i].values); id && *id == *wanted) return i;
    }
    return std::nullopt;
}

std::optional<int> row_printer_id(const std::vector<std::string>& row_values) {
    if (row_values.size() < 6) return std::nullopt;
    const auto n = parse_whole_number(row_values[5]);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*n);
}

const PrinterRecord* find_printer(const std::vector<PrinterRecord>& printers, int id) {
    auto it = std::find_if(printers.begin(), printers.end(), [id](const PrinterRecord& p) { return p.id == id; });
    return it == printers.end() ? nullptr : &*it;
}

Dialog printer_not_found_dialog() { return error_dialog("Imprimante introuvable."); }

Dialog printers_error_dialog(std::string_view error_text) {
    return error_dialog("Impossible de récupérer les imprimantes: " + std::string(error_text));
}

PrinterStateCell printer_state_cell(const std::optional<PrinterStatus>& status) {
    using Tone = PrinterStateCell::Tone;
    if (!status) return {"Lecture…", "Lecture de l'état de l'imprimante en cours", Tone::reading};
    std::string errors = joined_errors(*status);
    // The texts are lower-case French starting with an ASCII letter.
    if (!errors.empty() && errors[0] >= 'a' && errors[0] <= 'z') errors[0] = static_cast<char>(errors[0] - 'a' + 'A');
    if (blocks_printing(*status)) return {errors.empty() ? "En défaut" : errors, status->message, Tone::fault};
    if (!errors.empty()) return {errors, status->message, Tone::warning};
    if (status->online.has_value() || status->paper != "unknown") return {"Prête", status->message, Tone::ready};
    return {"Inconnu", status->message, Tone::unknown};
}

PrinterStatus read_record_status(const PrinterRecord& printer) {
    auto target = print_target_of(printer);
    if (!target) return status_unknown("printer", "Aucune adresse pour joindre cette imprimante");
    target->timeout = std::min(target->timeout, std::chrono::milliseconds(STATUS_CONNECT_TIMEOUT));
    return read_printer_status(*target);
}

ActionOutcome set_default_printer(const Json&, const std::vector<PrinterRecord>& printers,
                                  std::optional<int> selected_id) {
    if (!selected_id) {
        return {warning_dialog("Aucune sélection", "Veuillez sélectionner une imprimante à définir par défaut."),
                nullptr};
    }
    const PrinterRecord* p = find_printer(printers, *selected_id);
    if (p == nullptr || p->name.empty()) return {printer_not_found_dialog(), nullptr};
    const std::string width(paper_name(p->width));
    const std::string encoding = p->encoding.empty() ? ASCII_ENCODING : p->encoding;
    return {
        information_dialog("Imprimante par défaut",
                           p->name + " définie comme imprimante par défaut.\nLargeur détectée: " + width +
                               "\nEncodage: " + encoding +
                               " (ASCII universel)\nConversion française automatique activée."),
        {{"default_printer_id", *selected_id}, {"default_printer_name", p->name}, {"default_printer_width", width}}};
}

}  // namespace vellora::gui
