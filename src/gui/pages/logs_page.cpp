// The logs page: the newest daily log, whole, in an area that scrolls to its end.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/model/logs_model.h"
#include "gui/modern_app.h"
#include "gui/pages/page_parts.h"
#include "utils/paths.h"

namespace vellora::gui {

namespace {

void append_newest_log(QPlainTextEdit* log_text) {
    log_text->moveCursor(QTextCursor::End);
    log_text->insertPlainText(qs(gui::load_logs(settings_paths().log_dir)));
    log_text->moveCursor(QTextCursor::End);
    log_text->verticalScrollBar()->setValue(log_text->verticalScrollBar()->maximum());
}

}  // namespace

void build_logs_page(ModernApp&, QFrame* page) {
    auto* page_layout = begin_page(page, QStringLiteral("Journaux d'activité"));
    auto* holder_layout = page_card(page_layout, page, {1 + 2, 2, 1 + 2, 2});
    auto* log_text = new QPlainTextEdit(holder_layout->parentWidget());
    log_text->setObjectName(QStringLiteral("log_text"));
    log_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    log_text->setFrameShape(QFrame::NoFrame);
    // Editable on purpose: typing changes only what is shown, nothing is saved.
    log_text->setReadOnly(false);
    log_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    holder_layout->addWidget(log_text);
    append_newest_log(log_text);
}

}  // namespace vellora::gui
