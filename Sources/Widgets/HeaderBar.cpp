/*
 * Lays out a leading and a trailing widget in a grid: on one row while the bar's width holds both
 * size hints, the gap and the margins, else with the trailing widget on a second row across all
 * three columns. Resize events and layout requests both call arrange(), which measures and calls
 * place() only when the one-line choice differs from the current one. place() raises m_arranging
 * for its own length, so arrange() does nothing while the widgets are being taken out and put
 * back.
 */
#include "Widgets/HeaderBar.h"

#include <QEvent>
#include <QGridLayout>
#include <QResizeEvent>
#include <QScopedValueRollback>

namespace pellimor {

namespace {

constexpr int kGap = 12;

} // namespace

HeaderBar::HeaderBar(QWidget* leading, QWidget* trailing, const QMargins& margins, QWidget* parent)
    : QWidget(parent), m_leading(leading), m_trailing(trailing) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(margins);
    m_grid->setHorizontalSpacing(kGap);
    m_grid->setVerticalSpacing(6);
    // Column 1 holds nothing and takes all spare width, so on one line it pushes the trailing part
    // in column 2 to the right edge.
    m_grid->setColumnStretch(1, 1);
    m_leading->setParent(this);
    m_trailing->setParent(this);
    // The first placement is on one line without measuring; the first resize or layout request
    // moves the trailing part down if the bar is too narrow.
    place(true);
}

void HeaderBar::arrange() {
    if (m_arranging)
        return;
    const QMargins margins = m_grid->contentsMargins();
    // With a 300-pixel leading hint, a 200-pixel trailing hint and 16-pixel side margins, needed
    // is 300 + 12 + 200 + 32 = 544, so a width of 543 gives two lines.
    const int needed = m_leading->sizeHint().width() + kGap + m_trailing->sizeHint().width() +
                       margins.left() + margins.right();
    const bool oneLine = width() >= needed;
    if (oneLine != m_oneLine)
        place(oneLine);
}

void HeaderBar::place(bool oneLine) {
    const QScopedValueRollback arranging(m_arranging, true);
    m_oneLine = oneLine;
    m_grid->removeWidget(m_leading);
    m_grid->removeWidget(m_trailing);
    m_grid->addWidget(m_leading, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (oneLine)
        m_grid->addWidget(m_trailing, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    else
        m_grid->addWidget(m_trailing, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
}

void HeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool HeaderBar::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A part's text or font changed its size: the line may no longer hold both, or hold both again.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return handled;
}

} // namespace pellimor
