#include "Shell/Views/ReportWindow.h"

#include "App/Appearance.h"
#include "Manual/Views/ReportProblemView.h"
#include "Widgets/CloseKeys.h"
#include "Widgets/GrowToFit.h"

#include <QEvent>
#include <QVBoxLayout>

namespace pellimor {

namespace {

const QSize kSmallest(620, 600);

} // namespace

ReportWindow::ReportWindow(const Catalog& catalog, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("reportWindow"));
    setWindowTitle(QStringLiteral("Report a Problem"));
    resize(Appearance::reportDefaultSize());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new ReportProblemView(catalog, this);
    layout->addWidget(m_view);
    // Closed, it keeps what was typed (the application keeps the window for the next opening).
    closesOnKeys(*this);
    fitMinimum();
}

bool ReportWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The layout has taken the change in by now (it sees the event first).
    if (event->type() == QEvent::LayoutRequest)
        fitMinimum();
    // A small screen gets the whole window, never a part of it.
    if (event->type() == QEvent::Show)
        fitToScreen(this);
    return handled;
}

void ReportWindow::fitMinimum() {
    // Growing the minimum grows the window with it when it is smaller; never past its screen.
    setMinimumSize(layout()->totalMinimumSize().expandedTo(kSmallest));
    if (isVisible())
        fitToScreen(this);
}

} // namespace pellimor
