/*
 * Builds the page frame of a tool tab: a vertical layout of bars, a divider and a content stack.
 * It also adds centred labels to an empty state's column. The caller fills the returned stack and
 * owns the labels' texts.
 */
#include "Widgets/TabPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellimor::TabPage {

QStackedWidget* build(QWidget* page, const QList<QWidget*>& bars, const QString& contentName) {
    // The layout is installed on `page` and owns its items; zero margins and spacing put bars and
    // divider edge to edge.
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* bar : bars)
        column->addWidget(bar);
    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    auto* content = new QStackedWidget(page);
    content->setObjectName(contentName);
    // Stretch factor 1 gives all spare height to the stack; bars and divider stay at their size
    // hints.
    column->addWidget(content, 1);
    return content;
}

QLabel* addCentredLabel(QVBoxLayout* column, QWidget* page) {
    auto* label = new QLabel(page);
    label->setAlignment(Qt::AlignCenter);
    // Centred between stretches: an aligned layout item would keep a wrapping label at the
    // height of a single line.
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    line->addWidget(label);
    line->addStretch(1);
    column->addLayout(line);
    return label;
}

} // namespace pellimor::TabPage
