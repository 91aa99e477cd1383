/*
 * A single-selection row tree view with clickable buttons placed by the caller's Placer in one
 * column. A press on a button is held until release and becomes buttonClicked only when the
 * release lands on the same button part in the same row, while presses, drags and double clicks
 * over buttons bypass the tree's own handling. A double click on a row, or Return or Enter, emits
 * primaryAction, and a context menu emits menuRequested with the row under the mouse or the
 * current row.
 */
#include "Widgets/ButtonTreeView.h"

#include "Widgets/IconHitArea.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

namespace pellimor {

ButtonTreeView::ButtonTreeView(QWidget* parent) : QTreeView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAlternatingRowColors(true);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header()->setTextElideMode(Qt::ElideRight);
}

// A negative column or an empty placer turns buttons off: hits then returns none.
void ButtonTreeView::setButtons(int column, qreal hitMargin, Placer placer) {
    m_column = column;
    m_hitMargin = hitMargin;
    m_placer = std::move(placer);
}

QList<CellButton> ButtonTreeView::hits(const QModelIndex& index) {
    if (!m_placer || m_column < 0)
        return {};
    // Runs any pending layout first so visualRect gives the cell's current rectangle, not a stale
    // one after a model change.
    executeDelayedItemsLayout();
    const QModelIndex cell = index.siblingAtColumn(m_column);
    if (!cell.isValid() || isColumnHidden(m_column))
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(cell);
    return m_placer(option, cell);
}

bool ButtonTreeView::hitsButton(const CellButton& button, const QPointF& point) const {
    return inIconHitArea(button.rect, m_hitMargin, point);
}

std::optional<CellButton> ButtonTreeView::hitAt(const QPoint& point) {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return std::nullopt;
    // Where two enlarged targets overlap, the later button wins, as its tip does (TipRegions).
    const QList<CellButton> placed = hits(index);
    for (auto hit = placed.crbegin(); hit != placed.crend(); ++hit) {
        if (hitsButton(*hit, point))
            return *hit;
    }
    return std::nullopt;
}

void ButtonTreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        if (const std::optional<CellButton> hit = hitAt(at)) {
            // A disabled button still swallows the press, so clicking it neither selects the row
            // nor starts a drag, but no press is recorded.
            if (hit->enabled)
                m_pressed = Press{QPersistentModelIndex(indexAt(at)), hit->part};
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void ButtonTreeView::mouseMoveEvent(QMouseEvent* event) {
    // While a button press is held, moves with the left button are swallowed so the tree starts no
    // drag selection.
    if (m_pressed && (event->buttons() & Qt::LeftButton))
        return;
    QTreeView::mouseMoveEvent(event);
}

void ButtonTreeView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressed && event->button() == Qt::LeftButton) {
        // Cleared before anything else, so the press ends whether or not this release clicks.
        const Press pressed = *std::exchange(m_pressed, std::nullopt);
        const QPoint at = event->position().toPoint();
        const std::optional<CellButton> hit = hitAt(at);
        const QModelIndex index = indexAt(at);
        // Rows are compared through column 0; the persistent index follows the row if rows move,
        // and turns invalid, cancelling the click, if the row is gone.
        if (hit && hit->enabled && hit->part == pressed.part && pressed.index.isValid() &&
            index.siblingAtColumn(0) == QModelIndex(pressed.index).siblingAtColumn(0))
            Q_EMIT buttonClicked(index, hit->part);
        // Accepted even without a click, so the tree never sees a release whose press it did not
        // get.
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void ButtonTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && hitAt(event->position().toPoint())) {
        event->accept(); // a quick second click on a button is not a double click on the row
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
    // The tree's own double-click handling runs first, then primaryAction is emitted for the row
    // under the pointer.
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            Q_EMIT primaryAction(index);
    }
}

void ButtonTreeView::keyPressEvent(QKeyEvent* event) {
    // Only a bare Return or Enter counts; with modifiers the key goes to the tree's default
    // handling. It is accepted even when there is no current row.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            Q_EMIT primaryAction(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ButtonTreeView::contextMenuEvent(QContextMenuEvent* event) {
    QModelIndex index;
    // Keyboard-invoked menus, and mouse menus over empty space, use the current row; the signal is
    // emitted even when that index is invalid.
    if (event->reason() == QContextMenuEvent::Mouse)
        index = indexAt(event->pos());
    if (!index.isValid())
        index = currentIndex();
    Q_EMIT menuRequested(index, event->globalPos());
    event->accept();
}

} // namespace pellimor
