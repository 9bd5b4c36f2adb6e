#pragma once

// The pieces every page is made of: its frame and title, an action row of
// buttons with a hint, and a card that holds a table or the log.

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include <functional>

#include "gui/widgets/theme.h"
#include "gui/widgets/widget_helpers.h"

namespace vellora::gui {

// The page's title, 20 pixels above the rest; returns the layout the page
// adds its parts to.
inline QVBoxLayout* begin_page(QFrame* page, const QString& title) {
    auto* layout = layout_on<QVBoxLayout>(page, {0, 0, 0, 0}, 0);
    auto* heading = with_role(new QLabel(title, page), role::HEADING_LABEL);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    layout->addSpacing(20);
    return layout;
}

// A button at the end of a page's action row; `style` null for the primary style.
inline QPushButton* row_button(QBoxLayout* row, QWidget* parent, const QString& text, const char* style,
                               std::function<void()> action) {
    auto* button = new QPushButton(text, parent);
    if (style != nullptr) button->setProperty("role", style);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, parent, [action = std::move(action)] { action(); });
    row->addWidget(button);
    return button;
}

// A page's action row, under its title: buttons from the left (row_button),
// then `hint`, small and grey, wrapping onto more lines rather than running
// past the window's edge. Returns the row's layout; the hint goes last.
inline QHBoxLayout* action_row(QVBoxLayout* page_layout, QWidget* page) {
    auto* buttons = frame(page, role::MAIN_FRAME);
    auto* row = layout_on<QHBoxLayout>(buttons, {0, 0, 0, 0}, 10);
    page_layout->addWidget(buttons);
    page_layout->addSpacing(10);
    return row;
}
inline QLabel* add_row_hint(QHBoxLayout* row, const QString& hint) {
    auto* label = with_role(new QLabel(hint, row->parentWidget()), role::SECONDARY_LABEL, fontrole::SMALL);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(120);
    row->addWidget(label, 1);
    return label;
}

// A card that fills the rest of the page (10 pixels above and below), for a
// table or the log; returns its layout, `inset` pixels inside its edges.
inline QVBoxLayout* page_card(QVBoxLayout* page_layout, QWidget* page, QMargins inset) {
    auto* holder = frame(page, role::CARD_FRAME);
    auto* layout = layout_on<QVBoxLayout>(holder, inset);
    page_layout->addSpacing(10);
    page_layout->addWidget(holder, 1);
    page_layout->addSpacing(10);
    return layout;
}

}  // namespace vellora::gui
