// The queue page: the jobs the service keeps waiting or could not print, and
// "Réessayer" and "Annuler" on the chosen one.
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/model/queue_model.h"
#include "gui/modern_app.h"
#include "gui/pages/page_parts.h"
#include "gui/widgets/fitted_table.h"
#include "queue/dispatcher.h"
#include "utils/paths.h"

namespace vellora::gui {

namespace {

const std::vector<TableColumn> QUEUE_COLUMNS = {
    {"Imprimante", 130, Qt::AlignLeft},      {"État", 130, Qt::AlignLeft},
    {"Essais", 60, Qt::AlignHCenter},        {"Reçu le", 100, Qt::AlignHCenter},
    {"Dernière erreur", 160, Qt::AlignLeft}, {"id", 0, Qt::AlignLeft, true},
};
constexpr int ERROR_COLUMN = 4;  // takes the room the others leave: errors are long
constexpr int JOB_ID_COLUMN = 5;

// Lives in the page frame and goes with it.
class QueuePage : public QObject {
public:
    QueuePage(ModernApp& app, QFrame* page);

private:
    void update_queue_list();
    std::optional<std::string> selected_job_id() const;
    void retry_selected_job();
    void cancel_selected_job();

    ModernApp& app_;
    FittedTable* queue_tree_ = nullptr;
    QLabel* queue_message_ = nullptr;
};

QueuePage::QueuePage(ModernApp& app, QFrame* page) : QObject(page), app_(app) {
    auto* page_layout = begin_page(page, QStringLiteral("File d'attente d'impression"));

    auto* row = action_row(page_layout, page);
    QWidget* buttons = row->parentWidget();
    row_button(row, buttons, QStringLiteral("Actualiser"), nullptr, [this] { update_queue_list(); });
    row_button(row, buttons, QStringLiteral("Réessayer"), role::SECONDARY_BUTTON, [this] { retry_selected_job(); });
    row_button(row, buttons, QStringLiteral("Annuler"), role::SECONDARY_BUTTON, [this] { cancel_selected_job(); });
    add_row_hint(row, QStringLiteral("Travaux en attente et en échec du service Vellora. "
                                     "Un travail relancé est repris par le service dans la seconde."));

    queue_message_ = new QLabel(page);
    queue_message_->setObjectName(QStringLiteral("queue_message"));
    queue_message_->setWordWrap(true);
    page_layout->addWidget(queue_message_);

    auto* holder_layout = page_card(page_layout, page, {1, 1, 1, 1});
    queue_tree_ = new FittedTable(holder_layout->parentWidget(), QUEUE_COLUMNS, app_.fonts().subheading, ERROR_COLUMN);
    queue_tree_->setObjectName(QStringLiteral("queue_tree"));
    holder_layout->addWidget(queue_tree_);

    update_queue_list();
}

void QueuePage::update_queue_list() {
    const auto listing = read_queue(settings_paths().data_dir, queue::system_now_ms());
    queue_tree_->clear();
    for (const auto& job : listing.jobs) queue_tree_->add_row(queue_row(job).values);
    queue_message_->setProperty("role", listing.error ? role::ERROR_LABEL : role::SECONDARY_LABEL);
    queue_message_->style()->unpolish(queue_message_);
    queue_message_->style()->polish(queue_message_);
    queue_message_->setText(listing.error ? qs(*listing.error)
                                          : QStringLiteral("Aucun travail en attente ni en échec."));
    queue_message_->setVisible(listing.error || listing.jobs.empty());
}

std::optional<std::string> QueuePage::selected_job_id() const {
    const auto selected = queue_tree_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return selected.front()->text(JOB_ID_COLUMN).toStdString();
}

void QueuePage::retry_selected_job() {
    const Dialog dialog = retry_queued_job(settings_paths().data_dir, selected_job_id(), queue::system_now_ms());
    update_queue_list();
    app_.report(dialog);
}

void QueuePage::cancel_selected_job() {
    const Dialog dialog = cancel_queued_job(settings_paths().data_dir, selected_job_id(), queue::system_now_ms());
    update_queue_list();
    app_.report(dialog);
}

}  // namespace

void build_queue_page(ModernApp& app, QFrame* page) { new QueuePage(app, page); }

}  // namespace vellora::gui
