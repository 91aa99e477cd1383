/*
 * Tracks what changed in the model since the last layout by watching its row and column signals,
 * and in doItemsLayout skips the full layout and redraw when the only change was rows appended
 * below the viewport, updating geometries (the scroll bars) alone.
 */
#include "Widgets/AddingTableView.h"

#include <QAbstractItemModel>
#include <QHeaderView>

namespace pellimor {

void AddingTableView::setModel(QAbstractItemModel* model) {
    // Disconnecting the previous model keeps its signals from setting this view's flags.
    for (const QMetaObject::Connection& connection : std::as_const(m_watching))
        disconnect(connection);
    m_watching.clear();
    m_addedOutOfSight = false;
    // Marked so the first layout after a model switch is a full one.
    m_otherChange = true;
    QTableView::setModel(model);
    if (!model)
        return;
    m_watching.append(connect(model, &QAbstractItemModel::rowsInserted, this,
                              [this](const QModelIndex& parent, int first, int last) {
                                  // Every row is one height, so where a row lies needs no pass
                                  // over the rows before it.
                                  const qint64 top = qint64(first) * verticalHeader()->defaultSectionSize() -
                                                     verticalOffset();
                                  const bool atEnd =
                                      !parent.isValid() && last == this->model()->rowCount() - 1;
                                  if (atEnd && top >= viewport()->height())
                                      m_addedOutOfSight = true;
                                  else
                                      m_otherChange = true;
                              }));
    // Any other structural change forces a full layout; plain data changes are not watched.
    const auto other = [this] { m_otherChange = true; };
    m_watching.append(connect(model, &QAbstractItemModel::modelReset, this, other));
    m_watching.append(connect(model, &QAbstractItemModel::layoutChanged, this, other));
    m_watching.append(connect(model, &QAbstractItemModel::rowsRemoved, this, other));
    m_watching.append(connect(model, &QAbstractItemModel::rowsMoved, this, other));
    m_watching.append(connect(model, &QAbstractItemModel::columnsInserted, this, other));
    m_watching.append(connect(model, &QAbstractItemModel::columnsRemoved, this, other));
    m_watching.append(connect(model, &QAbstractItemModel::columnsMoved, this, other));
}

void AddingTableView::doItemsLayout() {
    // Flags are cleared at each layout, so every layout judges only the changes since the previous
    // one.
    const bool onlyAddedOutOfSight = m_addedOutOfSight && !m_otherChange;
    m_addedOutOfSight = false;
    m_otherChange = false;
    if (onlyAddedOutOfSight)
        updateGeometries();
    else
        QTableView::doItemsLayout();
}

} // namespace pellimor
