#pragma once

// Small builders the window's pages share: widgets take their named style
// through the "role" property, and most frames carry a layout with set margins.

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QString>

#include <functional>
#include <string>

#include "gui/widgets/theme.h"

namespace vellora::gui {

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

template <class Widget>
Widget* with_role(Widget* widget, const char* role, const char* font_role = nullptr) {
    widget->setProperty("role", role);
    if (font_role != nullptr) widget->setProperty("fontrole", font_role);
    return widget;
}

inline QFrame* frame(QWidget* parent, const char* role) {
    auto* f = with_role(new QFrame(parent), role);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// A new layout of `widget` with these margins; `spacing` below 0 keeps the style's.
template <class Layout>
Layout* layout_on(QWidget* widget, QMargins margins, int spacing = -1) {
    auto* layout = new Layout(widget);
    layout->setContentsMargins(margins);
    if (spacing >= 0) layout->setSpacing(spacing);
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
