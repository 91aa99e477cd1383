/*
 * Answers tooltip events by laying the cell out into a fresh TipRegions through the subclass's
 * addTips().
 */
#include "Widgets/TipLayoutDelegate.h"

#include "Widgets/TipRegions.h"

#include <QAbstractItemView>
#include <QHelpEvent>

namespace pellimor {

bool TipLayoutDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && view && event->type() == QEvent::ToolTip) {
        TipRegions tips;
        addTips(option, index, tips);
        if (tips.answer(event, view->viewport()))
            return true;
    }
    // Other help events, and tooltips over no part, get the base delegate's handling.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace pellimor
