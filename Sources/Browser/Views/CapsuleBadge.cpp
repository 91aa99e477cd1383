/*
 * Draws a short text on a rounded capsule: the text in the given colour over a faint fill of that
 * colour. The natural size is the text's advance and line height plus padding. The widget repaints
 * that size and asks its layout to re-query it when its font changes.
 */
#include "Browser/Views/CapsuleBadge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace pellimor {

namespace {

constexpr int kPaddingX = 6;
constexpr int kPaddingY = 2;
// Scales the colour's own alpha, so an opaque colour fills at 0.22 and a half-transparent one at
// 0.11.
constexpr qreal kFillOpacity = 0.22;

} // namespace

CapsuleBadge::CapsuleBadge(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize CapsuleBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    // For example, text 40 pixels wide in a font 16 pixels tall gives 40 + 12 by 16 + 4, that is
    // 52 by 20.
    return {metrics.horizontalAdvance(m_text) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

void CapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(QPointF(0, 0), QSizeF(sizeHint()));
    QColor fill = m_color;
    fill.setAlphaF(float(fill.alphaF() * kFillOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A corner radius of half the height turns both ends into semicircles.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(capsule, Qt::AlignCenter, m_text);
}

void CapsuleBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Without this, the layout would keep the size measured for the old font.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace pellimor
