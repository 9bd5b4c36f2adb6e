// The printers page: the printer table with each printer's state, a test
// ticket on the chosen printer, and making it the default one.
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

#include "gui/model/printers_model.h"
#include "gui/model/test_ticket_model.h"
#include "gui/modern_app.h"
#include "gui/pages/page_parts.h"
#include "gui/widgets/fitted_table.h"
#include "utils/config.h"

namespace vellora::gui {

namespace {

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
constexpr int STATE_COLUMN = 6;

// Lives in the page frame and goes with it.
class PrintersPage : public QObject {
public:
    PrintersPage(ModernApp& app, QFrame* page);

private:
    void refresh();
    void update_printer_list();
    // Asks every printer of the list for its state, each on its own worker;
    // the "État" column follows as the answers come in.
    void read_printer_states();
    void show_printer_state(const std::string& name);
    void on_printer_select();
    void test_selected_printer();
    void set_default_printer();

    ModernApp& app_;
    FittedTable* printer_tree_ = nullptr;
    QLabel* spooler_message_ = nullptr;
    // What each printer said of itself at the last reading, by name; a
    // printer missing here is still being read.
    std::map<std::string, PrinterStatus> printer_states_;
    std::uint64_t status_round_ = 0;  // answers of an earlier reading are dropped
};

PrintersPage::PrintersPage(ModernApp& app, QFrame* page) : QObject(page), app_(app) {
    auto* page_layout = begin_page(page, QStringLiteral("Gestion des imprimantes - ASCII universel"));

    auto* row = action_row(page_layout, page);
    QWidget* buttons = row->parentWidget();
    row_button(row, buttons, QStringLiteral("Actualiser"), nullptr, [this] { refresh(); });
    row_button(row, buttons, QStringLiteral("Tester ASCII"), role::SECONDARY_BUTTON,
               [this] { test_selected_printer(); });
    row_button(row, buttons, QStringLiteral("Définir par défaut"), role::SECONDARY_BUTTON,
               [this] { set_default_printer(); });
    add_row_hint(row, QStringLiteral(
                          "🎯 Toutes les imprimantes utilisent l'encodage ASCII avec conversion française automatique"));

    spooler_message_ = new QLabel(page);
    spooler_message_->setObjectName(QStringLiteral("spooler_message"));
    spooler_message_->setProperty("role", role::ERROR_LABEL);
    spooler_message_->setWordWrap(true);
    page_layout->addWidget(spooler_message_);

    auto* holder_layout = page_card(page_layout, page, {1, 1, 1, 1});
    printer_tree_ = new FittedTable(holder_layout->parentWidget(), PRINTER_COLUMNS, app_.fonts().subheading);
    printer_tree_->setObjectName(QStringLiteral("printer_tree"));
    printer_tree_->header()->moveSection(STATE_COLUMN, 2);
    connect(printer_tree_, &QTreeWidget::itemSelectionChanged, this, [this] { on_printer_select(); });
    holder_layout->addWidget(printer_tree_);

    update_printer_list();
    read_printer_states();
}

void PrintersPage::refresh() {
    app_.refresh_printers();
    update_printer_list();
    read_printer_states();
}

void PrintersPage::read_printer_states() {
    const std::uint64_t round = ++status_round_;
    printer_states_.clear();
    // The answers come back through the window, which outlives its workers;
    // the page may be gone by then.
    const QPointer<PrintersPage> page = this;
    for (const auto& printer : app_.printers) {
        const bool started = app_.run_on_worker([app = &app_, page, round, printer, read = app_.hooks().read_status] {
            PrinterStatus status = status_unknown("printer", "État illisible");
            try {
                if (read) status = read(printer);
            } catch (const std::exception& e) {
                status = status_unknown("printer", std::string("État illisible: ") + e.what());
            }
            QMetaObject::invokeMethod(
                app,
                [page, round, name = printer.name, status = std::move(status)] {
                    // Gone, or the list was read again meanwhile.
                    if (!page || round != page->status_round_) return;
                    page->printer_states_[name] = status;
                    page->show_printer_state(name);
                },
                Qt::QueuedConnection);
        });
        if (!started) printer_states_[printer.name] = status_unknown("printer", "État non lu (aucune tâche de fond)");
    }
    for (const auto& printer : app_.printers) show_printer_state(printer.name);
}

void PrintersPage::show_printer_state(const std::string& name) {
    const auto found = printer_states_.find(name);
    const PrinterStateCell cell =
        printer_state_cell(found == printer_states_.end() ? std::nullopt : std::optional<PrinterStatus>(found->second));
    using Tone = PrinterStateCell::Tone;
    const char* colour = cell.tone == Tone::ready     ? SUCCESS_COLOR
                         : cell.tone == Tone::warning ? WARNING_COLOR
                         : cell.tone == Tone::fault   ? ERROR_COLOR
                                                      : SECONDARY_TEXT;
    for (int r = 0; r < printer_tree_->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = printer_tree_->topLevelItem(r);
        if (item->text(0).toStdString() != name) continue;
        item->setText(STATE_COLUMN, qs(cell.text));
        item->setToolTip(STATE_COLUMN, qs(cell.text + "\n" + cell.tooltip));
        item->setForeground(STATE_COLUMN, QColor(colour));
    }
}

void PrintersPage::update_printer_list() {
    spooler_message_->setText(app_.spooler_error ? qs(spooler_unreachable_text(*app_.spooler_error)) : QString());
    spooler_message_->setVisible(app_.spooler_error.has_value());
    printer_tree_->clear();
    const auto rows = printer_rows(app_.printers, config());
    for (const auto& row : rows) printer_tree_->add_row(row.values);
    for (const auto& printer : app_.printers) show_printer_state(printer.name);
    if (auto index = default_row(rows, config())) {
        QTreeWidgetItem* item = printer_tree_->topLevelItem(static_cast<int>(*index));
        printer_tree_->setCurrentItem(item);
        item->setSelected(true);
        printer_tree_->scrollToItem(item);
        app_.selected_printer_id = row_printer_id(rows[*index].values);
    }
}

void PrintersPage::on_printer_select() {
    const auto selected = printer_tree_->selectedItems();
    if (selected.isEmpty()) return;
    std::vector<std::string> values;
    for (int i = 0; i < selected.front()->columnCount(); ++i) values.push_back(selected.front()->text(i).toStdString());
    if (auto id = row_printer_id(values)) app_.selected_printer_id = id;
}

void PrintersPage::test_selected_printer() {
    const auto target = test_selected_target(app_.printers, app_.selected_printer_id);
    if (target.dialog) return app_.report(*target.dialog);
    app_.test_printer_by_name(*target.printer_name);
}

void PrintersPage::set_default_printer() {
    const auto outcome = gui::set_default_printer(config(), app_.printers, app_.selected_printer_id);
    if (!outcome.changes.is_null()) {
        if (!app_.save_changes(outcome.changes)) return;
        // The table marks the new default and selects it.
        update_printer_list();
    }
    app_.report(outcome.dialog);
}

}  // namespace

void build_printers_page(ModernApp& app, QFrame* page) { new PrintersPage(app, page); }

}  // namespace vellora::gui
