/*
 * Draws a twelve-spoke spinner whose timer, started on show and stopped on hide, advances the
 * bright spoke every 80 ms and requests a repaint; each spoke fades by how many steps it lags the
 * current one.
 */
#include "Widgets/BusySpinner.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

namespace pellimor {

namespace {

constexpr int kSpokes = 12;
constexpr int kStepMs = 80;
constexpr int kSide = 16; // the small control size

} // namespace

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("busySpinner"));
    setFixedSize(kSide, kSide);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps so the step stays between 0 and 11.
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

QSize BusySpinner::sizeHint() const {
    return {kSide, kSide};
}

bool BusySpinner::isTurning() const {
    return m_timer->isActive();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // One pixel inside half the smaller side, so the round caps stay within the widget; spokes
    // start at 45% of that radius.
    const double outer = std::min(width(), height()) / 2.0 - 1;
    const double inner = outer * 0.45;
    QColor color = palette().color(QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is the brightest; those behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        color.setAlphaF(float(1.0 - 0.8 * age / double(kSpokes - 1)));
        QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // Angle 0 points up (y is -cos); with y growing downward, spoke 3 points right, so the
        // bright spoke moves clockwise.
        const double angle = 2 * M_PI * i / kSpokes;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
}

void BusySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer->start();
}

void BusySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace pellimor
