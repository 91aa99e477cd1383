/*
 * A word-wrapped, selectable plain-text label that paints a translucent rounded fill under its
 * text, taking the fill colour on each paint from whether the widget looks dark at that moment.
 */
#include "Widgets/MessageBlock.h"

#include "Widgets/DarkLook.h"
#include "Widgets/NamedColor.h"
#include "Widgets/UiFont.h"

#include <QPainter>
#include <QPainterPath>

namespace pellimor {

namespace {

constexpr int kPadding = 8;
constexpr qreal kRadius = 6;

} // namespace

MessageBlock::MessageBlock(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(uiFont(12));
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The margins keep the text inside the rounded fill, clear of its corners.
    setContentsMargins(kPadding, kPadding, kPadding, kPadding);
}

void MessageBlock::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = namedColor(NamedColor::quaternary, DarkLook::isDark(this));
        // The quaternary alpha of 26 out of 255 becomes about 13.
        fill.setAlphaF(fill.alphaF() * 0.5f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(shape, fill);
    }
    QLabel::paintEvent(event);
}

} // namespace pellimor
