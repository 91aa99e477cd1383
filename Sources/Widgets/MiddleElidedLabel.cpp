/*
 * Draws the label's text itself, shortened in the middle to the contents width, and asks for no
 * minimum width so layouts may shrink it freely.
 */
#include "Widgets/MiddleElidedLabel.h"

#include <QPainter>

namespace pellimor {

QSize MiddleElidedLabel::minimumSizeHint() const {
    // Only the width is given up; the height stays QLabel's, so the line never collapses.
    return {0, QLabel::minimumSizeHint().height()};
}

QString MiddleElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    // Drawn as one plain line at the left, whatever the label's alignment, wrapping or text
    // format.
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace pellimor
