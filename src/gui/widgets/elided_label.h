#pragma once

#include <QLabel>
#include <QString>

namespace vellora::gui {

// A label that never cuts its text silently: a line too long for the label's
// width is broken between words while the label has lines to spare
// (`max_lines`), else it ends in "…" and the tooltip holds the whole text.
// Its size hint is that of the whole text; it accepts any smaller width.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr, int max_lines = 1);
    void set_full_text(const QString& text);
    const QString& full_text() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QString full_;
    int max_lines_;
};

}  // namespace vellora::gui
