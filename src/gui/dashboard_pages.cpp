// The dashboard page and the printers page of the window.
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/widgets/fitted_table.h"
#include "gui/modern_app.h"
#include "gui/widgets/widget_helpers.h"
#include "utils/config.h"

namespace vellora::gui {

namespace {

// Builds the dashboard and printers pages and carries out their buttons' actions. Both pages draw
// from the same printer list and spooler error, which refresh_printers fills, and take their texts
// and decisions from the dashboard model's functions. On the printers page the table is filled
// first, then each printer's state is read on a worker and handed back to the window through a
// queued call. States are kept by printer name, so a table filled again can show them without
// asking the printers again.
const std::vector<TableColumn> PRINTER_COLUMNS = {
    {"Nom de l'imprimante", 200, Qt::AlignLeft},
    {"Statut", 80, Qt::AlignHCenter},
    {"Largeur", 60, Qt::AlignHCenter},
    {"Encodage", 70, Qt::AlignHCenter},
    {"Port", 120, Qt::AlignLeft},
    {"id", 0, Qt::AlignLeft, true},
    // After the hidden id, so a row's six values stay what they were; shown
    // right after "Statut", so that where the table scrolls sideways (the
    // smallest windows) it is the port that goes out of sight, not the state.
    {"État", 100, Qt::AlignLeft},
};
// Index of "État" in PRINTER_COLUMNS, counted from 0, so it must follow any change to that list.
// It is the logical column: moving the header section changes where it is shown, not this number.
constexpr int STATE_COLUMN = 6;

}  // namespace

void ModernApp::show_dashboard() {
    auto* page_layout = begin_page("dashboard", QStringLiteral("Tableau de bord - ASCII Universel"));
    QWidget* page = page_layout->parentWidget();

    auto* stats = card_row(page);
    int position = 0;
    for (const auto& card : stat_cards(config(), printers.size(), spooler_error)) {
        create_stat_card(stats, qs(card.title), qs(card.value), position++);
    }
    page_layout->addWidget(stats);

    page_layout->addSpacing(30);
    auto* section = new QLabel(QStringLiteral("Actions rapides"), page);
    section->setProperty("role", role::SUBHEADING_LABEL);
    section->setWordWrap(true);
    page_layout->addWidget(section);
    page_layout->addSpacing(10);

    auto* actions = card_row(page);
    create_action_card(actions, QStringLiteral("Tester l'impression ASCII"),
                       QStringLiteral("Imprimer un ticket de test avec conversion française automatique"),
                       [this] { test_default_printer(); }, 0);
    create_action_card(actions, QStringLiteral("Ouvrir API dans le navigateur"),
                       QStringLiteral("Accéder à l'interface web de l'API"), [this] { open_browser(); }, 1);
    // Reads the list again; the count shows the next time the page is opened.
    create_action_card(actions, QStringLiteral("Rafraîchir les imprimantes"),
                       QStringLiteral("Rechercher les imprimantes disponibles"), [this] { refresh_printers(); }, 2);
    page_layout->addWidget(actions);
    page_layout->addStretch();
}

// The message label and the table must both exist before update_printer_list, which fills them,
// and the rows must exist before the states are read into them.
void ModernApp::show_printers() {
    auto* page_layout = begin_page("printers", QStringLiteral("Gestion des imprimantes - ASCII universel"));
    QWidget* page = page_layout->parentWidget();

    auto* row = action_row(page_layout, page);
    QWidget* buttons = row->parentWidget();
    row_button(row, buttons, QStringLiteral("Actualiser"), nullptr, [this] { refresh_printers_view(); });
    row_button(row, buttons, QStringLiteral("Tester ASCII"), role::SECONDARY_BUTTON, [this] { test_selected_printer(); });
    row_button(row, buttons, QStringLiteral("Définir par défaut"), role::SECONDARY_BUTTON, [this] { set_default_printer(); });
    add_row_hint(row, QStringLiteral(
                          "🎯 Toutes les imprimantes utilisent l'encodage ASCII avec conversion française automatique"));

    spooler_message = new QLabel(page);
    spooler_message->setObjectName(QStringLiteral("spooler_message"));
    spooler_message->setProperty("role", role::ERROR_LABEL);
    spooler_message->setWordWrap(true);
    page_layout->addWidget(spooler_message);

    auto* holder_layout = page_card(page_layout, page, {1, 1, 1, 1});
    auto* table = new FittedTable(holder_layout->parentWidget(), PRINTER_COLUMNS, fonts_.subheading);
    printer_tree = table;
    printer_tree->setObjectName(QStringLiteral("printer_tree"));
    // moveSection takes shown positions, which still equal the column indexes here: 6 goes to 2,
    // right after "Statut" at 1. Item texts are still read and written by the original indexes.
    printer_tree->header()->moveSection(STATE_COLUMN, 2);
    // Connected before the table is filled, so selecting the default row from code also passes
    // through on_printer_select.
    connect(printer_tree, &QTreeWidget::itemSelectionChanged, this, [this] { on_printer_select(); });
    holder_layout->addWidget(printer_tree);

    update_printer_list();
    read_printer_states();
}

// Returns true only when the spooler answered. On failure the previous printer list stays as it
// was and spooler_error holds the reason, which both pages then show.
bool ModernApp::refresh_printers() {
    try {
        PrinterListing listing = read_printers();
        spooler_error = std::move(listing.spooler_error);
        if (spooler_error) {
            report(printers_error_dialog(*spooler_error));
            return false;
        }
        printers = std::move(listing.printers);
        return true;
    } catch (const std::exception& e) {
        spooler_error = e.what();
        report(printers_error_dialog(e.what()));
        return false;
    }
}

// The result is not needed here: after a failure the table is filled from the list still held, and
// the message above it gives the reason.
void ModernApp::refresh_printers_view() {
    refresh_printers();
    update_printer_list();
    read_printer_states();
}

void ModernApp::read_printer_states() {
    // Each reading gets its own number, so answers from an earlier one can be told apart. If round
    // 4 is still waiting when a refresh starts round 5, the late answers of round 4 are dropped.
    const std::uint64_t round = ++status_round_;
    printer_states.clear();
    for (const auto& printer : printers) {
        // The task takes copies of the record and of the reading function, so it does not depend
        // on the printers list, which a refresh may replace while it runs.
        const bool started = run_on_worker([this, round, printer, read = hooks_.read_status] {
            // This value stands when no reading function is set; a standard exception replaces it
            // with one that includes the reason.
            PrinterStatus status = status_unknown("printer", "État illisible");
            try {
                if (read) status = read(printer);
            } catch (const std::exception& e) {
                status = status_unknown("printer", std::string("État illisible: ") + e.what());
            }
            // The queued call runs in the window's thread, so printer_states and the table are
            // touched only there, not by the worker.
            QMetaObject::invokeMethod(
                this,
                [this, round, name = printer.name, status = std::move(status)] {
                    if (round != status_round_) return;  // the list was read again meanwhile
                    printer_states[name] = status;
                    show_printer_state(name);
                },
                Qt::QueuedConnection);
        });
        // No answer will come for a task that did not start, so its state is settled now instead
        // of staying at "being read".
        if (!started) printer_states[printer.name] = status_unknown("printer", "État non lu (aucune tâche de fond)");
    }
    // Printers with no entry yet get the "still being read" cell until their answer arrives.
    for (const auto& printer : printers) show_printer_state(printer.name);
}

void ModernApp::show_printer_state(const std::string& name) {
    // An answer can arrive when there is no table to draw on; the state is already stored by then.
    if (!printer_tree) return;
    const auto found = printer_states.find(name);
    const PrinterStateCell cell =
        printer_state_cell(found == printer_states.end() ? std::nullopt : std::optional<PrinterStatus>(found->second));
    using Tone = PrinterStateCell::Tone;
    // The reading and unknown tones share the secondary text colour.
    const char* colour = cell.tone == Tone::ready     ? SUCCESS_COLOR
                         : cell.tone == Tone::warning ? WARNING_COLOR
                         : cell.tone == Tone::fault   ? ERROR_COLOR
                                                      : SECONDARY_TEXT;
    for (int r = 0; r < printer_tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = printer_tree->topLevelItem(r);
        // Matches on the name column and goes through all the rows, so rows with the same name
        // show the same state.
        if (item->text(0).toStdString() != name) continue;
        item->setText(STATE_COLUMN, qs(cell.text));
        item->setToolTip(STATE_COLUMN, qs(cell.text + "\n" + cell.tooltip));
        item->setForeground(STATE_COLUMN, QColor(colour));
    }
}

void ModernApp::update_printer_list() {
    if (!printer_tree) return;
    if (spooler_message) {
        spooler_message->setText(spooler_error ? qs(spooler_unreachable_text(*spooler_error)) : QString());
        spooler_message->setVisible(spooler_error.has_value());
    }
    // Emptying the table leaves selected_printer_id alone, since on_printer_select ignores an
    // empty selection. If no default row is found below, the earlier choice stays.
    printer_tree->clear();
    const auto rows = printer_rows(printers, config());
    // The cast relies on show_printers having put a FittedTable in printer_tree. Rows go in in
    // list order, because default_row's index is used below as the item's position.
    for (const auto& row : rows) static_cast<FittedTable*>(printer_tree.data())->add_row(row.values);
    // The row values stop at the id, so the state column is filled separately from what was last
    // read.
    for (const auto& printer : printers) show_printer_state(printer.name);
    if (auto index = default_row(rows, config())) {
        QTreeWidgetItem* item = printer_tree->topLevelItem(static_cast<int>(*index));
        printer_tree->setCurrentItem(item);
        item->setSelected(true);
        printer_tree->scrollToItem(item);
        selected_printer_id = row_printer_id(rows[*index].values);
    }
}

void ModernApp::on_printer_select() {
    if (!printer_tree) return;
    const auto selected = printer_tree->selectedItems();
    if (selected.isEmpty()) return;
    std::vector<std::string> values;
    // Read in logical order, whatever the header shows, so the hidden id stays the sixth value, at
    // index 5.
    for (int i = 0; i < selected.front()->columnCount(); ++i) values.push_back(selected.front()->text(i).toStdString());
    if (auto id = row_printer_id(values)) selected_printer_id = id;
}

void ModernApp::test_default_printer() {
    const auto target = test_default_target(config());
    // A target holds either a dialog or a printer name, so the name may be read only after this
    // check.
    if (target.dialog) return report(*target.dialog);
    test_printer_by_name(*target.printer_name);
}

void ModernApp::test_selected_printer() {
    const auto target = test_selected_target(printers, selected_printer_id);
    if (target.dialog) return report(*target.dialog);
    test_printer_by_name(*target.printer_name);
}

void ModernApp::set_default_printer() {
    // The gui:: prefix is needed: inside the class the plain name finds this method, not the
    // model's function.
    const auto outcome = gui::set_default_printer(config(), printers, selected_printer_id);
    if (!outcome.changes.is_null()) {
        // If the save fails, the method stops before the outcome's dialog, which would announce a
        // change that was not kept.
        if (!save_changes(outcome.changes)) return;
        // The open page is redrawn from the settings just saved, so the new default shows at once.
        if (current_page == "printers") {
            update_printer_list();
        } else if (current_page == "dashboard") {
            show_dashboard();
        }
    }
    report(outcome.dialog);
}

}  // namespace vellora::gui
