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

#include "gui/modern_app.h"
#include "gui/widget_helpers.h"
#include "utils/config.h"

namespace vellora::gui {

namespace {

struct Column {
    const char* heading;
    int width;
    Qt::Alignment alignment;
};
constexpr Column PRINTER_COLUMNS[] = {
    {"Nom de l'imprimante", 200, Qt::AlignLeft},
    {"Statut", 80, Qt::AlignHCenter},
    {"Largeur", 60, Qt::AlignHCenter},
    {"Encodage", 70, Qt::AlignHCenter},
    {"Port", 120, Qt::AlignLeft},
};
constexpr int ID_COLUMN = 5;
// After the hidden id, so a row's six values stay what they were; shown
// right after "Statut", so that where the table scrolls sideways (the
// smallest windows) it is the port that goes out of sight, not the state.
constexpr int STATE_COLUMN = 6;
constexpr Column STATE = {"État", 100, Qt::AlignLeft};
constexpr int HEADING_PADDING = 2 * 6 + 4;  // the heading style's padding, and a little air

// The printer table: every column at least as wide as its heading, the name
// column taking whatever width the others leave.
class PrinterTable : public QTreeWidget {
public:
    PrinterTable(QWidget* parent, const QFont& heading_font) : QTreeWidget(parent) {
        const QFontMetrics metrics(heading_font);
        const auto minimum = [&](const Column& column) {
            return std::max(column.width, metrics.horizontalAdvance(QString::fromUtf8(column.heading)) + HEADING_PADDING);
        };
        for (const auto& column : PRINTER_COLUMNS) minimum_.push_back(minimum(column));
        minimum_.push_back(0);  // the hidden id
        minimum_.push_back(minimum(STATE));
    }
    int minimum_width(int column) const { return minimum_.at(static_cast<std::size_t>(column)); }
    void fit_columns() {
        int others = 0;
        for (int i = 1; i <= STATE_COLUMN; ++i) {
            if (i == ID_COLUMN) continue;
            setColumnWidth(i, minimum_width(i));
            others += minimum_width(i);
        }
        setColumnWidth(0, std::max(minimum_width(0), viewport()->width() - others));
    }

protected:
    // The viewport, not the table: its width is known only once the scroll bars are placed.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Resize) fit_columns();
        return QTreeWidget::viewportEvent(event);
    }

private:
    std::vector<int> minimum_;
};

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

void ModernApp::show_printers() {
    auto* page_layout = begin_page("printers", QStringLiteral("Gestion des imprimantes - ASCII universel"));
    QWidget* page = page_layout->parentWidget();

    auto* buttons = frame(page, role::MAIN_FRAME);
    auto* row = layout_on<QHBoxLayout>(buttons, {0, 0, 0, 0}, 10);
    auto add_button = [&](const QString& text, const char* style, void (ModernApp::*action)()) {
        auto* button = new QPushButton(text, buttons);
        if (style != nullptr) button->setProperty("role", style);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        row->addWidget(button);
    };
    add_button(QStringLiteral("Actualiser"), nullptr, &ModernApp::refresh_printers_view);
    add_button(QStringLiteral("Tester ASCII"), role::SECONDARY_BUTTON, &ModernApp::test_selected_printer);
    add_button(QStringLiteral("Définir par défaut"), role::SECONDARY_BUTTON, &ModernApp::set_default_printer);
    // Wraps onto more lines rather than running past the window's edge.
    auto* hint = new QLabel(
        QStringLiteral("🎯 Toutes les imprimantes utilisent l'encodage ASCII avec conversion française automatique"),
        buttons);
    hint->setProperty("role", role::SECONDARY_LABEL);
    hint->setProperty("fontrole", fontrole::SMALL);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hint->setMinimumWidth(120);
    row->addWidget(hint, 1);
    page_layout->addWidget(buttons);
    page_layout->addSpacing(10);

    spooler_message = new QLabel(page);
    spooler_message->setObjectName(QStringLiteral("spooler_message"));
    spooler_message->setProperty("role", role::ERROR_LABEL);
    spooler_message->setWordWrap(true);
    page_layout->addWidget(spooler_message);

    auto* holder = frame(page, role::CARD_FRAME);
    auto* holder_layout = layout_on<QVBoxLayout>(holder, {1, 1, 1, 1});
    auto* table = new PrinterTable(holder, fonts_.subheading);
    printer_tree = table;
    printer_tree->setObjectName(QStringLiteral("printer_tree"));
    printer_tree->setColumnCount(STATE_COLUMN + 1);
    printer_tree->setRootIsDecorated(false);
    printer_tree->setItemsExpandable(false);
    printer_tree->setUniformRowHeights(true);
    printer_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    printer_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    printer_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    printer_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    printer_tree->setTextElideMode(Qt::ElideRight);
    printer_tree->header()->setStretchLastSection(false);
    printer_tree->header()->setSectionsMovable(false);
    printer_tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    QStringList headings;
    for (const auto& column : PRINTER_COLUMNS) headings << QString::fromUtf8(column.heading);
    headings << QStringLiteral("id") << QString::fromUtf8(STATE.heading);
    printer_tree->setHeaderLabels(headings);
    for (int i = 0; i < ID_COLUMN; ++i) {
        printer_tree->headerItem()->setTextAlignment(i, PRINTER_COLUMNS[i].alignment | Qt::AlignVCenter);
    }
    printer_tree->headerItem()->setTextAlignment(STATE_COLUMN, STATE.alignment | Qt::AlignVCenter);
    printer_tree->setColumnHidden(ID_COLUMN, true);
    printer_tree->header()->moveSection(STATE_COLUMN, 2);
    table->fit_columns();
    connect(printer_tree, &QTreeWidget::itemSelectionChanged, this, [this] { on_printer_select(); });
    holder_layout->addWidget(printer_tree);
    page_layout->addSpacing(10);
    page_layout->addWidget(holder, 1);
    page_layout->addSpacing(10);

    update_printer_list();
    read_printer_states();
}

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

void ModernApp::refresh_printers_view() {
    refresh_printers();
    update_printer_list();
    read_printer_states();
}

void ModernApp::read_printer_states() {
    const std::uint64_t round = ++status_round_;
    printer_states.clear();
    for (const auto& printer : printers) {
        const bool started = run_on_worker([this, round, printer, read = hooks_.read_status] {
            PrinterStatus status = status_unknown("printer", "État illisible");
            try {
                if (read) status = read(printer);
            } catch (const std::exception& e) {
                status = status_unknown("printer", std::string("État illisible: ") + e.what());
            }
            QMetaObject::invokeMethod(
                this,
                [this, round, name = printer.name, status = std::move(status)] {
                    if (round != status_round_) return;  // the list was read again meanwhile
                    printer_states[name] = status;
                    show_printer_state(name);
                },
                Qt::QueuedConnection);
        });
        if (!started) printer_states[printer.name] = status_unknown("printer", "État non lu (aucune tâche de fond)");
    }
    for (const auto& printer : printers) show_printer_state(printer.name);
}

void ModernApp::show_printer_state(const std::string& name) {
    if (!printer_tree) return;
    const auto found = printer_states.find(name);
    const PrinterStateCell cell =
        printer_state_cell(found == printer_states.end() ? std::nullopt : std::optional<PrinterStatus>(found->second));
    using Tone = PrinterStateCell::Tone;
    const char* colour = cell.tone == Tone::ready     ? SUCCESS_COLOR
                         : cell.tone == Tone::warning ? WARNING_COLOR
                         : cell.tone == Tone::fault   ? ERROR_COLOR
                                                      : SECONDARY_TEXT;
    for (int r = 0; r < printer_tree->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = printer_tree->topLevelItem(r);
        if (item->text(0).toStdString() != name) continue;
        item->setText(STATE_COLUMN, qs(cell.text));
        item->setToolTip(STATE_COLUMN, qs(cell.text + "\n" + cell.tooltip));
        item->setForeground(STATE_COLUMN, QColor(colour));
        item->setTextAlignment(STATE_COLUMN, STATE.alignment | Qt::AlignVCenter);
    }
}

void ModernApp::update_printer_list() {
    if (!printer_tree) return;
    if (spooler_message) {
        spooler_message->setText(spooler_error ? qs(spooler_unreachable_text(*spooler_error)) : QString());
        spooler_message->setVisible(spooler_error.has_value());
    }
    printer_tree->clear();
    const auto rows = printer_rows(printers, config());
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(printer_tree);
        for (int i = 0; i < static_cast<int>(row.values.size()); ++i) {
            item->setText(i, qs(row.values[i]));
            item->setToolTip(i, qs(row.values[i]));  // a long name or port is shown cut with "…"
            if (i < ID_COLUMN) item->setTextAlignment(i, PRINTER_COLUMNS[i].alignment | Qt::AlignVCenter);
        }
    }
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
    for (int i = 0; i < selected.front()->columnCount(); ++i) values.push_back(selected.front()->text(i).toStdString());
    if (auto id = row_printer_id(values)) selected_printer_id = id;
}

void ModernApp::test_default_printer() {
    const auto target = test_default_target(config());
    if (target.dialog) return report(*target.dialog);
    test_printer_by_name(*target.printer_name);
}

void ModernApp::test_selected_printer() {
    const auto target = test_selected_target(printers, selected_printer_id);
    if (target.dialog) return report(*target.dialog);
    test_printer_by_name(*target.printer_name);
}

void ModernApp::set_default_printer() {
    const auto outcome = gui::set_default_printer(config(), printers, selected_printer_id);
    if (!outcome.changes.is_null()) {
        if (!save_changes(outcome.changes)) return;
        if (current_page == "printers") {
            update_printer_list();
        } else if (current_page == "dashboard") {
            show_dashboard();
        }
    }
    report(outcome.dialog);
}

}  // namespace vellora::gui
