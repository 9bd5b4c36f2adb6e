#pragma once

#include <QLayout>
#include <QList>

namespace vellora::gui {

// Items side by side from the left, in the order added, onto a new line when
// the next one does not fit (Qt's flow layout example, without justification).
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int horizontal_gap, int vertical_gap);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    void insertWidget(int index, QWidget* widget);
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (or only measures); returns the height used.
    int arrange(const QRect& rect, bool place) const;
    QList<QLayoutItem*> items_;
    int horizontal_gap_;
    int vertical_gap_;
};

}  // namespace vellora::gui
