/*
 * Implements a delegate whose single virtual layout pass serves three callers: paint hands it a
 * painter, buttons hands it a list to fill, and addTips hands it the tip regions, each time with
 * the other two null. Painting first has the style draw only the selection and hover background,
 * then clips to the cell so the layout's pieces cannot spill into neighbouring cells. The static
 * layoutButtons helper lets a layout place, draw and record a row of icon buttons, so a button's
 * clickable rectangle comes from the same arithmetic that draws it.
 */
#include "Widgets/CellLayoutDelegate.h"

#include "Widgets/CellPainter.h"
#include "Widgets/IconHitArea.h"
#include "Widgets/RowColors.h"
#include "Widgets/TipRegions.h"
#include "Widgets/UiFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace pellimor {

namespace {

constexpr qreal kDisabled = 0.35; // a button's opacity while it takes no clicks

} // namespace

CellLayoutDelegate::CellLayoutDelegate(int buttonColumn, QObject* parent)
    : TipLayoutDelegate(parent), m_buttonColumn(buttonColumn) {}

// initStyleOption fills the copy from the model before the background is drawn; save and restore
// keep the clip and any state set by layout from leaking into the next cell.
void CellLayoutDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    painter->save();
    CellPainter::drawBackground(painter, opt);
    painter->setClipRect(option.rect);
    layout(painter, opt, index, nullptr, nullptr);
    painter->restore();
}

// The height is the taller of a 13-point line in the scaled UI font and a scaled button icon, plus
// rowPad twice; for a 17-pixel line and an icon of 16 × 1.3 = 20.8, it is ceil(20.8 + 8) = 29. The
// width is measured in the view's own font, not the scaled one.
QSize CellLayoutDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const double scale = UiFont::scale();
    const qreal line =
        std::max(QFontMetricsF(UiFont::font(13, std::nullopt, scale)).height(), buttonIcon * scale);
    // The padding around the text the cell shows, as ColumnAutoFit reads it: the text in the
    // view's font plus what this delegate adds.
    const qreal text = QFontMetricsF(option.font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return {int(std::ceil(text + 2 * padX)), int(std::ceil(line + 2 * rowPad))};
}

QList<CellButton> CellLayoutDelegate::buttons(const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    QList<CellButton> placed;
    // Outside the button column the list stays empty, so a press there never finds a button.
    if (index.column() == m_buttonColumn)
        layout(nullptr, option, index, nullptr, &placed);
    return placed;
}

void CellLayoutDelegate::addTips(const QStyleOptionViewItem& option, const QModelIndex& index,
                                 TipRegions& tips) const {
    layout(nullptr, option, index, &tips, nullptr);
}

void CellLayoutDelegate::layoutButtons(QPainter* painter, const QRectF& cell, Qt::Alignment alignment,
                                       const QList<ButtonFace>& faces, bool enabled, const RowColors& colors,
                                       TipRegions* tips, QList<CellButton>* buttons) {
    // With no faces nothing is placed, and the width formula below would otherwise subtract a gap.
    if (faces.isEmpty())
        return;
    // The side is rounded so that drawIcon, which asks for a pixmap of the rounded box size, fills
    // the rectangle exactly.
    const qreal side = std::round(buttonIcon * UiFont::scale());
    const qreal width = qreal(faces.size()) * side + qreal(faces.size() - 1) * buttonGap;
    // Trailing alignment puts the group's right edge on the cell's right edge; the group is not
    // clamped to the cell's left edge.
    qreal left = trailing(alignment) ? cell.right() - width : cell.left();
    const qreal top = cell.center().y() - side / 2;
    const QColor color = enabled ? colors.text : faded(colors.secondary, kDisabled);
    for (int part = 0; part < faces.size(); ++part) {
        // The part is the face's index, which is what a click on this button reports.
        const CellButton button{part, QRectF(left, top, side, side), enabled};
        CellPainter::drawIcon(painter, faces[part].symbol, button.rect, color);
        if (buttons)
            buttons->append(button);
        if (tips)
            tips->add(iconHitArea(button.rect, hitMargin), faces[part].tip);
        left += side + buttonGap;
    }
}

} // namespace pellimor
