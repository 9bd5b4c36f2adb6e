#include "gui/widgets/fitted_table.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

#include "gui/widgets/widget_helpers.h"

namespace vellora::gui {

namespace {

constexpr int HEADING_PADDING = 2 * 6 + 4;  // the heading style's padding, and a little air

}  // namespace

FittedTable::FittedTable(QWidget* parent, std::vector<TableColumn> columns, const QFont& heading_font, int stretch)
    : QTreeWidget(parent), columns_(std::move(columns)), stretch_(stretch) {
    const QFontMetrics metrics(heading_font);
    QStringList headings;
    for (const auto& column : columns_) {
        headings << QString::fromUtf8(column.heading);
        minimum_.push_back(
            column.hidden ? 0 : std::max(column.width, metrics.horizontalAdvance(headings.back()) + HEADING_PADDING));
    }
    setColumnCount(static_cast<int>(columns_.size()));
    setHeaderLabels(headings);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideRight);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    for (int i = 0; i < columnCount(); ++i) {
        headerItem()->setTextAlignment(i, columns_[static_cast<std::size_t>(i)].alignment | Qt::AlignVCenter);
        setColumnHidden(i, columns_[static_cast<std::size_t>(i)].hidden);
    }
    fit_columns();
}

void FittedTable::fit_columns() {
    int others = 0;
    for (int i = 0; i < columnCount(); ++i) {
        if (isColumnHidden(i) || i == stretch_) continue;
        setColumnWidth(i, minimum_[static_cast<std::size_t>(i)]);
        others += minimum_[static_cast<std::size_t>(i)];
    }
    const auto stretch = static_cast<std::size_t>(stretch_);
    setColumnWidth(stretch_, std::max(minimum_[stretch], viewport()->width() - others));
}

QTreeWidgetItem* FittedTable::add_row(const std::vector<std::string>& values) {
    auto* item = new QTreeWidgetItem(this);
    for (int i = 0; i < static_cast<int>(values.size()) && i < columnCount(); ++i) {
        item->setText(i, qs(values[static_cast<std::size_t>(i)]));
        item->setToolTip(i, qs(values[static_cast<std::size_t>(i)]));
        item->setTextAlignment(i, columns_[static_cast<std::size_t>(i)].alignment | Qt::AlignVCenter);
    }
    return item;
}

bool FittedTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) fit_columns();
    return QTreeWidget::viewportEvent(event);
}

}  // namespace vellora::gui
