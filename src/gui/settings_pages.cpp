// The settings page and the logs page of the window.
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/modern_app.h"
#include "gui/widgets/widget_helpers.h"
#include "utils/config.h"

namespace vellora::gui {

namespace {

// The card role also sets the background: a QLabel without it is painted in the window colour and
// would stand out as a dark box on the card.
QLabel* card_label(const QString& text, QWidget* parent, const char* font_role = nullptr) {
    return with_role(new QLabel(text, parent), role::CARD_LABEL, font_role);
}

// A hint takes the rest of its row and wraps there instead of running past the card.
QLabel* hint_label(const QString& text, QWidget* parent) {
    auto* hint = card_label(text, parent, fontrole::SMALL);
    hint->setWordWrap(true);
    hint->setMinimumWidth(120);
    return hint;
}

// A field `chars` characters wide in the normal font, its 8-pixel padding included.
int field_width(const Fonts& fonts, int chars) {
    // The 16 is 8 pixels on each side, which in the style sheet are 7 of padding and 1 of border.
    // If a "0" is 7 pixels wide, 10 characters give 7 * 10 + 16 = 86.
    return QFontMetrics(fonts.normal).horizontalAdvance(QLatin1Char('0')) * chars + 16;
}

}  // namespace

// Builds the page from one reading of the settings. The fields that the buttons need later are
// kept in members, and the handlers read those instead of taking arguments.
void ModernApp::show_settings() {
    auto* page_layout = begin_page("settings", QStringLiteral("Paramètres - ASCII universel"));
    QWidget* page = page_layout->parentWidget();
    const auto values = settings_page_values(config(), service_serves_https());

    auto* card = frame(page, role::CARD_FRAME);
    auto* card_layout = layout_on<QVBoxLayout>(card, {1, 15, 1, 15}, 0);
    // Returns both parts of a new row: the strip is the parent for its widgets, the layout places
    // them. Each block below opens its own scope so that the names strip and row can be used
    // again.
    auto add_row = [&] {
        auto* strip = frame(card, role::CARD_FRAME);
        auto* row = layout_on<QHBoxLayout>(strip, {20, 10, 20, 10}, 10);
        card_layout->addWidget(strip);
        return std::pair{strip, row};
    };

    {
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("Port de l'API:"), strip));
        port_field = new QLineEdit(qs(values.port), strip);
        port_field->setObjectName(QStringLiteral("port_field"));
        port_field->setFixedWidth(field_width(fonts_, 10));
        row->addWidget(port_field);
        auto* apply = new QPushButton(QStringLiteral("Appliquer"), strip);
        connect(apply, &QPushButton::clicked, this, [this] { apply_port_setting(); });
        row->addWidget(apply);
        row->addStretch();
    }
    {
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("Largeur d'imprimante par défaut:"), strip));
        row->addWidget(card_label(qs(values.width), strip));
        row->addWidget(hint_label(QStringLiteral("(Détecté automatiquement lors de la sélection de l'imprimante)"), strip),
                       1);
    }
    {
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("Encodage universel:"), strip));
        encoding_list = new QComboBox(strip);
        encoding_list->setObjectName(QStringLiteral("encoding_list"));
        encoding_list->setEditable(false);  // a choice, no typing
        for (const char* choice : ENCODING_CHOICES) encoding_list->addItem(QString::fromUtf8(choice));
        // The extra 18 pixels are the width the style sheet gives the drop-down part.
        encoding_list->setFixedWidth(field_width(fonts_, 10) + 18);
        // A saved value outside the choices is shown until the user picks another.
        encoding_choice_ = values.encoding;
        // findText gives -1 for a value that is not among the choices. Passing that on to
        // setCurrentIndex is needed, since a combo box selects its first item by itself once items
        // are added; with no pick, the placeholder shows the saved value.
        const int index = encoding_list->findText(qs(values.encoding));
        if (index < 0) encoding_list->setPlaceholderText(qs(values.encoding));
        encoding_list->setCurrentIndex(index);
        row->addWidget(encoding_list);
        row->addSpacing(10);
        row->addWidget(hint_label(QStringLiteral("(ASCII avec conversion française: café → cafe, €15,50 → EUR15,50)"), strip),
                       1);
    }
    {
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("Mode ASCII universel:"), strip));
        row->addWidget(card_label(qs(values.ascii_mode), strip));
        row->addStretch();
    }
    {
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("URL de l'API:"), strip));
        url_field = new QLineEdit(qs(values.url), strip);
        url_field->setObjectName(QStringLiteral("url_field"));
        // Read-only rather than disabled, so the address can still be selected and copied.
        url_field->setReadOnly(true);
        // 30 characters, or the whole address when it is longer (HTTPS).
        url_field->setFixedWidth(std::max(field_width(fonts_, 30),
                                          QFontMetrics(fonts_.normal).horizontalAdvance(url_field->text()) + 16 + 6));
        row->addWidget(url_field);
        auto* open = new QPushButton(QStringLiteral("Ouvrir dans le navigateur"), strip);
        connect(open, &QPushButton::clicked, this, [this] { open_browser(); });
        row->addWidget(open);
        row->addStretch();
    }
    {
        // Who can reach the API: the service listens on `host` (all interfaces when absent).
        const ListenInfo listen = listen_info(config());
        auto [strip, row] = add_row();
        // Aligned to the top so the caption stays beside the first line when the text next to it
        // wraps or a warning follows.
        row->addWidget(card_label(QStringLiteral("Écoute de l'API:"), strip), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* where = card_label(qs(listen.text), strip);
        where->setObjectName(QStringLiteral("listen_text"));
        where->setWordWrap(true);
        column->addWidget(where);
        // The warning label exists only when there is something to warn about, so the row takes no
        // extra height otherwise.
        if (listen.warning) {
            auto* warning = with_role(new QLabel(qs(*listen.warning), strip), role::WARNING_LABEL);
            warning->setObjectName(QStringLiteral("listen_warning"));
            warning->setWordWrap(true);
            column->addWidget(warning);
        }
        // The stretch of 1 gives the column the rest of the row, the width in which its labels
        // wrap. Adding the layout also hands its ownership to the row.
        row->addLayout(column, 1);
    }
    page_layout->addSpacing(10);
    page_layout->addWidget(card);
    page_layout->addSpacing(10);

    auto* save_row = new QHBoxLayout;
    save_row->setContentsMargins(0, 20, 0, 20);
    save_row->addStretch();
    auto* save = new QPushButton(QStringLiteral("Enregistrer tous les paramètres"), page);
    connect(save, &QPushButton::clicked, this, [this] { save_all_settings(); });
    save_row->addWidget(save);
    page_layout->addLayout(save_row);
    page_layout->addStretch();
}

// The free function of the same name judges the typed text and returns the changes with a dialog;
// this method saves the changes, updates the page and reports.
void ModernApp::apply_port_setting() {
    if (!port_field) return;
    // The gui:: prefix is required: without it the name would find this member function, which
    // takes no argument.
    const auto outcome = gui::apply_port_setting(port_field->text().toStdString());
    // Null changes mean there is nothing to save, and only the dialog is shown. When saving fails,
    // save_changes has already shown the error, so the method returns without the outcome's dialog
    // and leaves the address as it was.
    if (!outcome.changes.is_null()) {
        if (!save_changes(outcome.changes)) return;
        // The address contains the port, so the field is rebuilt from the settings just saved.
        if (url_field) url_field->setText(qs(api_address()));
    }
    report(outcome.dialog);
}

void ModernApp::save_all_settings() {
    if (!encoding_list) return;
    // No pick means the saved value was outside the choices and the user left it alone.
    // encoding_choice_ then stands in, so saving keeps that value instead of writing an empty
    // text.
    const std::string chosen =
        encoding_list->currentIndex() < 0 ? encoding_choice_ : encoding_list->currentText().toStdString();
    const auto outcome = gui::save_all_settings(chosen);
    // The outcome's dialog is reported only once the changes are on disk; on failure the user sees
    // just the error from save_changes.
    if (!save_changes(outcome.changes)) return;
    report(outcome.dialog);
}

void ModernApp::show_logs() {
    auto* page_layout = begin_page("logs", QStringLiteral("Journaux d'activité"));
    QWidget* page = page_layout->parentWidget();
    auto* holder_layout = page_card(page_layout, page, {1 + 2, 2, 1 + 2, 2});
    log_text = new QPlainTextEdit(holder_layout->parentWidget());
    log_text->setObjectName(QStringLiteral("log_text"));
    log_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    log_text->setFrameShape(QFrame::NoFrame);
    // Editable on purpose: typing changes only what is shown, nothing is saved.
    log_text->setReadOnly(false);
    // A bar that is always there keeps the text width, and so the line wrapping, the same for
    // short and long logs.
    log_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    holder_layout->addWidget(log_text);
    // Must follow the assignment of log_text, as load_logs does nothing without it.
    load_logs();
}

// Adds the log text after what the widget already holds and does not clear it first. The page
// starts with an empty widget, so one call shows the logs once; a second call on the same widget
// would add them again below.
void ModernApp::load_logs() {
    if (!log_text) return;
    // insertPlainText writes at the cursor, which the user may have moved by clicking or typing,
    // so it goes to the end first.
    log_text->moveCursor(QTextCursor::End);
    log_text->insertPlainText(qs(gui::load_logs(settings_paths().log_dir)));
    log_text->moveCursor(QTextCursor::End);
    // Scrolls fully down so that the page opens on the end of the text.
    log_text->verticalScrollBar()->setValue(log_text->verticalScrollBar()->maximum());
}

}  // namespace vellora::gui
