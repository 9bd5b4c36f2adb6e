// The settings page: the API port, the default encoding, the address and who
// can reach the API.
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>

#include "gui/model/settings_model.h"
#include "gui/model/shell_model.h"
#include "gui/modern_app.h"
#include "gui/pages/page_parts.h"
#include "utils/config.h"

namespace vellora::gui {

namespace {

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
    return QFontMetrics(fonts.normal).horizontalAdvance(QLatin1Char('0')) * chars + 16;
}

// Lives in the page frame and goes with it.
class SettingsPage : public QObject {
public:
    SettingsPage(ModernApp& app, QFrame* page);

private:
    void apply_port_setting();
    void save_all_settings();

    ModernApp& app_;
    QLineEdit* port_field_ = nullptr;
    QLineEdit* url_field_ = nullptr;
    QComboBox* encoding_list_ = nullptr;
    std::string encoding_choice_;  // the value shown while the drop-down has no pick
};

SettingsPage::SettingsPage(ModernApp& app, QFrame* page) : QObject(page), app_(app) {
    auto* page_layout = begin_page(page, QStringLiteral("Paramètres - ASCII universel"));
    const Fonts& fonts = app_.fonts();
    const auto values = settings_page_values(config(), service_serves_https());

    auto* card = frame(page, role::CARD_FRAME);
    auto* card_layout = layout_on<QVBoxLayout>(card, {1, 15, 1, 15}, 0);
    auto add_row = [&] {
        auto* strip = frame(card, role::CARD_FRAME);
        auto* row = layout_on<QHBoxLayout>(strip, {20, 10, 20, 10}, 10);
        card_layout->addWidget(strip);
        return std::pair{strip, row};
    };

    {
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("Port de l'API:"), strip));
        port_field_ = new QLineEdit(qs(values.port), strip);
        port_field_->setObjectName(QStringLiteral("port_field"));
        port_field_->setFixedWidth(field_width(fonts, 10));
        row->addWidget(port_field_);
        auto* apply = new QPushButton(QStringLiteral("Appliquer"), strip);
        connect(apply, &QPushButton::clicked, this, [this] { apply_port_setting(); });
        row->addWidget(apply);
        row->addStretch();
    }
    {
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("Largeur d'imprimante par défaut:"), strip));
        row->addWidget(card_label(qs(values.width), strip));
        row->addWidget(
            hint_label(QStringLiteral("(Détecté automatiquement lors de la sélection de l'imprimante)"), strip), 1);
    }
    {
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("Encodage universel:"), strip));
        encoding_list_ = new QComboBox(strip);
        encoding_list_->setObjectName(QStringLiteral("encoding_list"));
        encoding_list_->setEditable(false);  // a choice, no typing
        for (const char* choice : ENCODING_CHOICES) encoding_list_->addItem(QString::fromUtf8(choice));
        encoding_list_->setFixedWidth(field_width(fonts, 10) + 18);
        // A saved value outside the choices is shown until the user picks another.
        encoding_choice_ = values.encoding;
        const int index = encoding_list_->findText(qs(values.encoding));
        if (index < 0) encoding_list_->setPlaceholderText(qs(values.encoding));
        encoding_list_->setCurrentIndex(index);
        row->addWidget(encoding_list_);
        row->addSpacing(10);
        row->addWidget(
            hint_label(QStringLiteral("(ASCII avec conversion française: café → cafe, €15,50 → EUR15,50)"), strip), 1);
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
        url_field_ = new QLineEdit(qs(values.url), strip);
        url_field_->setObjectName(QStringLiteral("url_field"));
        url_field_->setReadOnly(true);
        // 30 characters, or the whole address when it is longer (HTTPS).
        url_field_->setFixedWidth(std::max(field_width(fonts, 30),
                                           QFontMetrics(fonts.normal).horizontalAdvance(url_field_->text()) + 16 + 6));
        row->addWidget(url_field_);
        auto* open = new QPushButton(QStringLiteral("Ouvrir dans le navigateur"), strip);
        connect(open, &QPushButton::clicked, this, [this] { app_.open_browser(); });
        row->addWidget(open);
        row->addStretch();
    }
    {
        // Who can reach the API: the service listens on `host` (all interfaces when absent).
        const ListenInfo listen = listen_info(config());
        auto [strip, row] = add_row();
        row->addWidget(card_label(QStringLiteral("Écoute de l'API:"), strip), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* where = card_label(qs(listen.text), strip);
        where->setObjectName(QStringLiteral("listen_text"));
        where->setWordWrap(true);
        column->addWidget(where);
        if (listen.warning) {
            auto* warning = with_role(new QLabel(qs(*listen.warning), strip), role::WARNING_LABEL);
            warning->setObjectName(QStringLiteral("listen_warning"));
            warning->setWordWrap(true);
            column->addWidget(warning);
        }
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

void SettingsPage::apply_port_setting() {
    const auto outcome = gui::apply_port_setting(port_field_->text().toStdString());
    if (!outcome.changes.is_null()) {
        if (!app_.save_changes(outcome.changes)) return;
        url_field_->setText(qs(app_.api_address()));
    }
    app_.report(outcome.dialog);
}

void SettingsPage::save_all_settings() {
    const std::string chosen =
        encoding_list_->currentIndex() < 0 ? encoding_choice_ : encoding_list_->currentText().toStdString();
    const auto outcome = gui::save_all_settings(chosen);
    if (!app_.save_changes(outcome.changes)) return;
    app_.report(outcome.dialog);
}

}  // namespace

void build_settings_page(ModernApp& app, QFrame* page) { new SettingsPage(app, page); }

}  // namespace vellora::gui
