#include "gui/pages/cards.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/elided_label.h"
#include "gui/widgets/flow_layout.h"
#include "gui/widgets/widget_helpers.h"

namespace vellora::gui {

namespace {

constexpr int CARD_GAP = 15;
constexpr int CARD_ROW_PADDING = 10;

// Cards keep their width and go into the row's flow in position order.
void place_card(QWidget* row, QFrame* card, int position) {
    auto* flow = static_cast<FlowLayout*>(row->layout());
    card->setProperty("position", position);
    int index = 0;
    while (index < flow->count() && flow->itemAt(index)->widget()->property("position").toInt() < position) ++index;
    flow->insertWidget(index, card);
}

}  // namespace

QFrame* card_row(QWidget* page) {
    auto* row = frame(page, role::MAIN_FRAME);
    auto* flow = new FlowLayout(row, CARD_GAP, CARD_GAP);
    flow->setContentsMargins(0, CARD_ROW_PADDING, 0, CARD_ROW_PADDING);
    return row;
}

QFrame* create_stat_card(QWidget* row, const QString& title, const QString& value, int position) {
    auto* card = frame(row, role::CARD_FRAME);
    card->setFixedSize(200, 120);
    auto* layout = layout_on<QVBoxLayout>(card, {15, 15, 15, 0}, 5);
    // A long printer name ends in "…", whole in the tooltip.
    layout->addWidget(with_role(new ElidedLabel(title, card), role::CARD_LABEL, fontrole::NORMAL));
    // Two lines at most: "ASCII pour toutes" breaks, a long printer name is elided.
    layout->addWidget(with_role(new ElidedLabel(value, card, 2), role::CARD_LABEL, fontrole::HEADING));
    layout->addStretch();
    place_card(row, card, position);
    return card;
}

QFrame* create_action_card(QWidget* row, const QString& title, const QString& description, std::function<void()> action,
                           int position) {
    auto* card = frame(row, role::CARD_FRAME);
    // 200 wide; at least 150 high, more when the wrapped title needs it.
    card->setFixedWidth(200);
    card->setMinimumHeight(150);
    auto* layout = layout_on<QVBoxLayout>(card, {15, 15, 15, 15}, 5);
    auto* heading = with_role(new QLabel(title, card), role::CARD_LABEL, fontrole::SUBHEADING);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* text = with_role(new QLabel(description, card), role::CARD_LABEL, fontrole::SMALL);
    text->setWordWrap(true);
    text->setMaximumWidth(170);
    layout->addWidget(text);
    layout->addSpacing(5);
    layout->addStretch();
    auto* run = new QPushButton(QStringLiteral("Exécuter"), card);
    run->setCursor(Qt::PointingHandCursor);
    QObject::connect(run, &QPushButton::clicked, card, [action = std::move(action)] { action(); });
    layout->addWidget(run, 0, Qt::AlignLeft | Qt::AlignBottom);
    place_card(row, card, position);
    return card;
}

}  // namespace vellora::gui
