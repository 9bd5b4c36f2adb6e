#include "gui/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStringList>

namespace vellora::gui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, int max_lines) : QLabel(parent), max_lines_(max_lines) {
    set_full_text(text);
}

void ElidedLabel::set_full_text(const QString& text) {
    full_ = text;
    QLabel::setText(text);
    refresh();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    for (const QString& line : full_.split(QLatin1Char('\n'))) width = std::max(width, metrics.horizontalAdvance(line));
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("M…")) + m.left() + m.right(), sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refresh();
}

namespace {

// The line broken between words to fit `width`; a word wider than that stays whole.
QStringList wrap_words(const QString& line, const QFontMetrics& metrics, int width) {
    QStringList out;
    QString current;
    for (const QString& word : line.split(QLatin1Char(' '))) {
        const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (!current.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            out << current;
            current = word;
        } else {
            current = longer;
        }
    }
    out << current;
    return out;
}

}  // namespace

void ElidedLabel::refresh() {
    const QFontMetrics metrics = fontMetrics();
    const int width = contentsRect().width();
    const QStringList lines = full_.split(QLatin1Char('\n'));
    QStringList wrapped;
    for (const QString& line : lines) wrapped << wrap_words(line, metrics, width);
    QStringList shown = wrapped.size() <= max_lines_ ? wrapped : lines;
    bool elided = false;
    for (QString& line : shown) {
        const QString cut = metrics.elidedText(line, Qt::ElideRight, width);
        elided = elided || cut != line;
        line = cut;
    }
    const QString text_shown = shown.join(QLatin1Char('\n'));
    if (text_shown != text()) QLabel::setText(text_shown);
    setToolTip(elided ? full_ : QString());
}

}  // namespace vellora::gui
