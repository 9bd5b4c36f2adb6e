// The dashboard page: four stat cards and three action cards.
#include <QLabel>
#include <QVBoxLayout>

#include "gui/model/dashboard_model.h"
#include "gui/modern_app.h"
#include "gui/pages/cards.h"
#include "gui/pages/page_parts.h"
#include "utils/config.h"

namespace vellora::gui {

void build_dashboard_page(ModernApp& app, QFrame* page) {
    auto* page_layout = begin_page(page, QStringLiteral("Tableau de bord - ASCII Universel"));

    auto* stats = card_row(page);
    int position = 0;
    for (const auto& card : stat_cards(config(), app.printers.size(), app.spooler_error)) {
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
    create_action_card(
        actions, QStringLiteral("Tester l'impression ASCII"),
        QStringLiteral("Imprimer un ticket de test avec conversion française automatique"),
        [&app] { app.test_default_printer(); }, 0);
    create_action_card(
        actions, QStringLiteral("Ouvrir API dans le navigateur"), QStringLiteral("Accéder à l'interface web de l'API"),
        [&app] { app.open_browser(); }, 1);
    // Reads the list again; the count shows the next time the page is opened.
    create_action_card(
        actions, QStringLiteral("Rafraîchir les imprimantes"), QStringLiteral("Rechercher les imprimantes disponibles"),
        [&app] { app.refresh_printers(); }, 2);
    page_layout->addWidget(actions);
    page_layout->addStretch();
}

}  // namespace vellora::gui
