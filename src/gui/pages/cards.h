#pragma once

// The dashboard's cards: fixed-size frames side by side in a row, onto a new
// line when the next does not fit, in the order of their position.

#include <functional>

#include <QFrame>
#include <QString>

namespace vellora::gui {

// A full-width row for cards.
QFrame* card_row(QWidget* page);

// 200 x 120: a title and a value of at most two lines.
QFrame* create_stat_card(QWidget* row, const QString& title, const QString& value, int position);

// 200 wide, at least 150 high: a title, a description and "Exécuter", which runs `action`.
QFrame* create_action_card(QWidget* row, const QString& title, const QString& description, std::function<void()> action,
                           int position);

}  // namespace vellora::gui
