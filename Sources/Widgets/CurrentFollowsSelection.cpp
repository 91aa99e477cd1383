#include "Widgets/CurrentFollowsSelection.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace pellimor {

void currentFollowsSelection(QAbstractItemView& view, const QItemSelection& selected) {
    QItemSelectionModel* model = view.selectionModel();
    if (!model || selected.isEmpty())
        return;
    const QModelIndex current = model->currentIndex();
    if (current.isValid() && selected.contains(current))
        return;
    // A range may hold rows that cannot be selected (a section's header); its indexes leave
    // them out.
    for (const QItemSelectionRange& range : selected) {
        const QModelIndexList indexes = range.indexes();
        if (indexes.isEmpty())
            continue;
        QModelIndex first = indexes.first();
        if (current.isValid() && current.parent() == first.parent())
            first = first.siblingAtColumn(current.column());
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        return;
    }
}

} // namespace pellimor
