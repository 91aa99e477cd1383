#pragma once

#include <QHeaderView>

class QTableView;
class QTreeView;

namespace pellimor {

// A table's header that asks room for the sort indicator only on the section that shows it.
// Qt's header adds that room to every section's size from its contents as soon as indicators
// are shown, which makes every column of a fitted table (ColumnAutoFit) want an arrow's width
// more than its title needs, and starves the columns with content in a narrow window.
//
// A title it cannot show whole ends in an ellipsis.
//
// Main thread only.
class SortIndicatorHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit SortIndicatorHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Puts one in place of the view's column header, with the settings the view gave its own
    // (movable, clickable, stretched last section, alignment, ...), before the view's columns
    // are sized or arranged.
    static SortIndicatorHeader* install(QTableView& view);
    static SortIndicatorHeader* install(QTreeView& view);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    // A title wider than its section is shortened with the header's elide mode: the style
    // alone clips it, at either end by its alignment, without a sign.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};

} // namespace pellimor
