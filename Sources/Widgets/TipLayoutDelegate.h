#pragma once

#include <QStyledItemDelegate>

namespace pellimor {

class TipRegions;

// A delegate whose cells carry hover tips on their painted parts (a button, a pill, a bar):
// a tooltip event lays the cell out again without a painter, collecting the parts' tips, and
// shows the one under the pointer for as long as it stays on that part; elsewhere the cell's
// own tip shows, as QStyledItemDelegate gives it. The layout that paints the cell places the
// tips too, so a tip never covers anything but its part.
//
// Main thread only.
class TipLayoutDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lays the cell at `index` out in `option.rect` without painting and adds its parts' tips
    // to `tips`, in viewport coordinates.
    virtual void addTips(const QStyleOptionViewItem& option, const QModelIndex& index,
                         TipRegions& tips) const = 0;
};

} // namespace pellimor
