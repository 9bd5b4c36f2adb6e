#pragma once

#include <QFont>
#include <QTreeWidget>

#include <vector>

namespace vellora::gui {

struct TableColumn {
    const char* heading;
    int width;  // pixels, at least
    Qt::Alignment alignment;
    bool hidden = false;  // a value rows carry but no column shows
};

// A table of headed columns (no tree), one selected row at a time: every
// column at least as wide as its heading, one (`stretch`) taking whatever
// width the others leave; a value too long for its cell ends in "…".
class FittedTable : public QTreeWidget {
public:
    FittedTable(QWidget* parent, std::vector<TableColumn> columns, const QFont& heading_font, int stretch = 0);
    void fit_columns();
    // A new row; each value also its tooltip (a cut one is read there whole).
    QTreeWidgetItem* add_row(const std::vector<std::string>& values);

protected:
    // The viewport, not the table: its width is known only once the scroll bars are placed.
    bool viewportEvent(QEvent* event) override;

private:
    std::vector<TableColumn> columns_;
    std::vector<int> minimum_;
    int stretch_;
};

}  // namespace vellora::gui
