// The queue page: the jobs the service keeps waiting or could not print, and
// "Réessayer" and "Annuler" on the chosen one.
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/widgets/fitted_table.h"
#include "gui/modern_app.h"
#include "gui/widgets/widget_helpers.h"
#include "queue/dispatcher.h"
#include "utils/config.h"
#include "utils/paths.h"

namespace vellora::gui {

namespace {

// The order is a contract: add_row gets queue_row(job).values as they come, so those must follow
// this order. The two indexes below count from 0 into the same list, 4 being "Dernière erreur" and
// 5 "id"; moving a column means changing them too.
const std::vector<TableColumn> QUEUE_COLUMNS = {
    {"Imprimante", 130, Qt::AlignLeft},
    {"État", 130, Qt::AlignLeft},
    {"Essais", 60, Qt::AlignHCenter},
    {"Reçu le", 100, Qt::AlignHCenter},
    {"Dernière erreur", 160, Qt::AlignLeft},
    {"id", 0, Qt::AlignLeft, true},
};
constexpr int ERROR_COLUMN = 4;  // takes the room the others leave: errors are long
constexpr int JOB_ID_COLUMN = 5;

}  // namespace

void ModernApp::show_queue() {
    auto* page_layout = begin_page("queue", QStringLiteral("File d'attente d'impression"));
    QWidget* page = page_layout->parentWidget();

    auto* row = action_row(page_layout, page);
    QWidget* buttons = row->parentWidget();
    row_button(row, buttons, QStringLiteral("Actualiser"), nullptr, [this] { update_queue_list(); });
    row_button(row, buttons, QStringLiteral("Réessayer"), role::SECONDARY_BUTTON, [this] { retry_selected_job(); });
    row_button(row, buttons, QStringLiteral("Annuler"), role::SECONDARY_BUTTON, [this] { cancel_selected_job(); });
    add_row_hint(row, QStringLiteral("Travaux en attente et en échec du service Vellora. "
                                     "Un travail relancé est repris par le service dans la seconde."));

    // Message and table are members because update_queue_list fills them after every action, not
    // just here.
    queue_message = new QLabel(page);
    queue_message->setObjectName(QStringLiteral("queue_message"));
    queue_message->setWordWrap(true);
    page_layout->addWidget(queue_message);

    auto* holder_layout = page_card(page_layout, page, {1, 1, 1, 1});
    queue_tree = new FittedTable(holder_layout->parentWidget(), QUEUE_COLUMNS, fonts_.subheading, ERROR_COLUMN);
    queue_tree->setObjectName(QStringLiteral("queue_tree"));
    holder_layout->addWidget(queue_tree);

    // Comes last: without queue_tree the update returns at once, and without queue_message it
    // skips the message.
    update_queue_list();
}

void ModernApp::update_queue_list() {
    if (!queue_tree) return;
    const auto listing = read_queue(settings_paths().data_dir, queue::system_now_ms());
    queue_tree->clear();
    // The member is typed QTreeWidget, but show_queue puts a FittedTable in it; the cast relies on
    // that.
    for (const auto& job : listing.jobs) static_cast<FittedTable*>(queue_tree.data())->add_row(queue_row(job).values);
    if (queue_message) {
        // Qt does not re-evaluate property selectors when a dynamic property changes, so the label
        // is unpolished and polished to take the colour of its new role.
        queue_message->setProperty("role", listing.error ? role::ERROR_LABEL : role::SECONDARY_LABEL);
        queue_message->style()->unpolish(queue_message);
        queue_message->style()->polish(queue_message);
        queue_message->setText(listing.error ? qs(*listing.error) : QStringLiteral("Aucun travail en attente ni en échec."));
        // With jobs listed and no error the label is hidden, so the "no jobs" text set above is
        // not seen.
        queue_message->setVisible(listing.error || listing.jobs.empty());
    }
}

// Gives nothing when the page is not on show or no row is chosen; the callers pass that on and
// report the dialog they get back.
std::optional<std::string> ModernApp::selected_job_id() const {
    if (!queue_tree) return std::nullopt;
    const auto selected = queue_tree->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return selected.front()->text(JOB_ID_COLUMN).toStdString();
}

// The selection is read before update_queue_list clears the table and with it the chosen row.
// Refreshing before the report means the table behind the dialog is already current.
void ModernApp::retry_selected_job() {
    const Dialog dialog = retry_queued_job(settings_paths().data_dir, selected_job_id(), queue::system_now_ms());
    update_queue_list();
    report(dialog);
}

void ModernApp::cancel_selected_job() {
    const Dialog dialog = cancel_queued_job(settings_paths().data_dir, selected_job_id(), queue::system_now_ms());
    update_queue_list();
    report(dialog);
}

}  // namespace vellora::gui
