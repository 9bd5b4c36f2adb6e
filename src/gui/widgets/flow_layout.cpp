#include "gui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace vellora::gui {

FlowLayout::FlowLayout(QWidget* parent, int horizontal_gap, int vertical_gap)
    : QLayout(parent), horizontal_gap_(horizontal_gap), vertical_gap_(vertical_gap) {}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

void FlowLayout::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    items_.insert(index, new QWidgetItem(widget));
    invalidate();
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    // One line at a time, so that the items of a line share its height.
    std::vector<std::pair<QLayoutItem*, QSize>> line;
    int line_width = 0;
    int line_height = 0;
    auto end_line = [&] {
        int x = area.x();
        for (const auto& [item, size] : line) {
            if (place) item->setGeometry(QRect(x, y, size.width(), line_height));
            x += size.width() + horizontal_gap_;
        }
        y += line_height + vertical_gap_;
        line.clear();
        line_width = 0;
        line_height = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        QSize size = item->sizeHint();
        // A card whose wrapped text needs more height than its hint gets it.
        if (item->hasHeightForWidth()) size.setHeight(std::max(size.height(), item->heightForWidth(size.width())));
        if (!line.empty() && line_width + horizontal_gap_ + size.width() > area.width()) end_line();
        line_width += (line.empty() ? 0 : horizontal_gap_) + size.width();
        line_height = std::max(line_height, size.height());
        line.emplace_back(item, size);
    }
    if (!line.empty()) end_line();
    const int used = items_.isEmpty() ? 0 : y - vertical_gap_;
    const QMargins m = contentsMargins();
    return std::max(used, area.y()) - rect.y() + m.bottom();
}

}  // namespace vellora::gui
