/*
 * Shows one SizeBar as a fixed-height, horizontally stretching widget. setBar stores the bar,
 * refreshes the tooltip and accessible description from it, and repaints. paintEvent hands the
 * stored bar to CellPainter.
 */
#include "Widgets/SizeBarView.h"

#include "Widgets/CellPainter.h"
#include "Widgets/DarkLook.h"

#include <QPainter>

namespace pellimor {

SizeBarView::SizeBarView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Space the rebuildable files take"));
    // The empty bar gives the widget its tooltip from the start.
    setBar(SizeBar{});
}

void SizeBarView::setBar(const SizeBar& bar) {
    m_bar = bar;
    const QString tip = m_bar.tooltip();
    // Tooltip and description are reset only when the text changed; the repaint happens
    // regardless.
    if (toolTip() != tip) {
        setToolTip(tip);
        setAccessibleDescription(tip);
    }
    update();
}

QSize SizeBarView::sizeHint() const {
    return {120, int(CellPainter::sizeBarPanelHeight)};
}

QSize SizeBarView::minimumSizeHint() const {
    return {0, int(CellPainter::sizeBarPanelHeight)};
}

void SizeBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Centres the bar vertically: a widget 4 pixels taller than the panel height starts the bar 2
    // pixels down.
    const QRectF bar(0, (height() - CellPainter::sizeBarPanelHeight) / 2, width(),
                     CellPainter::sizeBarPanelHeight);
    CellPainter::drawSizeBar(&painter, bar, m_bar, DarkLook::isDark(this), nullptr);
}

} // namespace pellimor
