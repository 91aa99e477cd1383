/*
 * Implements the favourite star twice: as a button widget and as static helpers for a star painted
 * inside a table cell. The widget reads its state from the catalogue, toggles it through the
 * catalogue when clicked, and redraws and retitles itself on each favoritesChanged. It also
 * filters its parent's mouse events so that presses in the margin around it count as its own. The
 * static helpers hit-test the same enlarged area for a delegate and toggle on release.
 */
#include "Widgets/FavoriteStar.h"

#include "Catalogue/Store/Catalog.h"
#include "Widgets/CellPainter.h"
#include "Widgets/DarkLook.h"
#include "Widgets/IconHitArea.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

namespace pellimor {

FavoriteStar::FavoriteStar(Catalog& catalog, const QString& path, QWidget* parent)
    : QAbstractButton(parent), m_catalog(&catalog), m_path(path) {
    setFixedSize(sizeHint());
    connect(&catalog, &Catalog::favoritesChanged, this, &FavoriteStar::follow);
    connect(this, &QAbstractButton::clicked, this, &FavoriteStar::pressCatalog);
    // Run once now so the tip, accessible name and first paint are right before any change is
    // reported.
    follow();
    watchParent();
}

FavoriteStar::~FavoriteStar() = default;

bool FavoriteStar::isFavorite() const {
    // The catalogue is held by QPointer, so once it is destroyed the star reads as not a favourite
    // and pressCatalog does nothing.
    return m_catalog && m_catalog->isFavorite(m_path);
}

QSize FavoriteStar::sizeHint() const {
    const int side = int(CellPainter::starSide);
    return {side, side};
}

void FavoriteStar::follow() {
    const QString tip = CellPainter::starTip(isFavorite());
    if (toolTip() != tip)
        setToolTip(tip);
    // A screen reader says what pressing it does, as the eye reads the star's state.
    setAccessibleName(tip);
    update();
}

void FavoriteStar::pressCatalog() {
    if (m_catalog)
        m_catalog->toggleFavorite(m_path);
}

void FavoriteStar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF side(CellPainter::starSide, CellPainter::starSide);
    // Centres a starSide square in the widget, which matters only if a layout gives it more than
    // its fixed size.
    const QRectF frame(QPointF(width() - side.width(), height() - side.height()) / 2, side);
    CellPainter::drawStar(&painter, frame, isFavorite(), DarkLook::isDark(this), nullptr);
}

bool FavoriteStar::event(QEvent* event) {
    // A reparented star moves its margin filter to the new parent.
    if (event->type() == QEvent::ParentChange)
        watchParent();
    return QAbstractButton::event(event);
}

void FavoriteStar::watchParent() {
    // Returning on the same parent keeps the filter from being installed twice; the old parent
    // loses it first, so only one parent is ever watched.
    if (m_watched == parentWidget())
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = parentWidget();
    if (m_watched)
        m_watched->installEventFilter(this);
}

// Presses in the margin around the star reach the parent (directly, or passed on by a label
// that takes no clicks); the star claims those within its enlarged target.
bool FavoriteStar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_watched || !isVisible() || !isEnabled())
        return QAbstractButton::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QAbstractButton::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return QAbstractButton::eventFilter(watched, event);
    // Both geometry() and the event position are in the parent's coordinates, so they compare
    // directly.
    const bool inArea = inIconHitArea(QRectF(geometry()), CellPainter::starHitMargin, mouse->position());
    if (type == QEvent::MouseButtonRelease) {
        // Only a release whose press this filter claimed is taken; others belong to the parent.
        if (!m_pressedInMargin)
            return QAbstractButton::eventFilter(watched, event);
        m_pressedInMargin = false;
        setDown(false);
        // A release that leaves the area after a margin press clears the down state without
        // clicking, as a button does when the pointer is dragged off it.
        if (inArea)
            click();
        return true;
    }
    if (!inArea)
        return QAbstractButton::eventFilter(watched, event);
    // Presses and double clicks inside the area are claimed and show the star as down until the
    // release.
    m_pressedInMargin = true;
    setDown(true);
    return true;
}

bool FavoriteStar::hits(const QRectF& frame, const QPointF& point) {
    return inIconHitArea(frame, CellPainter::starHitMargin, point);
}

bool FavoriteStar::handleCellEvent(Catalog& catalog, const QString& path, const QRectF& frame,
                                   QEvent* event) {
    if (!event)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !hits(frame, mouse->position()))
        return false;
    // Presses and double clicks are still taken, without toggling, so the view does not act on
    // them; only the release flips the favourite.
    if (type == QEvent::MouseButtonRelease)
        catalog.toggleFavorite(path);
    return true;
}

void FavoriteStar::repaintOnChange(Catalog& catalog, QAbstractItemView* view) {
    if (!view)
        return;
    // The view is the connection's context, so the connection ends when either the view or the
    // catalogue is destroyed.
    QObject::connect(&catalog, &Catalog::favoritesChanged, view, [view] { view->viewport()->update(); });
}

} // namespace pellimor
