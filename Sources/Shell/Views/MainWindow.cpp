#include "Shell/Views/MainWindow.h"

#include "App/AppSettings.h"
#include "App/Appearance.h"
#include "Widgets/GrowToFit.h"
#include "Widgets/ToolbarContrastProbe.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QList>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>

namespace pellimor {

namespace {

// The screens' available areas (without panels and docks), the primary screen's first.
QList<QRect> availableAreas() {
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(screen->availableGeometry());
    }
    return areas;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tovlin"));
    setGeometry(Appearance::mainOpeningGeometry(AppSettings::mainWindowGeometry(), availableAreas()));
    if (AppSettings::mainWindowMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    new ToolbarContrastProbe(this);
}

void MainWindow::setContent(QWidget* content, QToolBar* toolbar) {
    if (QWidget* old = takeCentralWidget())
        old->deleteLater();
    if (m_toolbar) {
        removeToolBar(m_toolbar);
        m_toolbar->deleteLater();
    }
    m_toolbar = toolbar;
    if (toolbar) {
        addToolBar(Qt::TopToolBarArea, toolbar);
        toolbar->show();
    }
    setCentralWidget(content);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window system's frame is known now: the frame too stays on the screen.
    fitToScreen(this);
    if (!event->spontaneous())
        Q_EMIT shown();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The place it goes back to when it is maximised, so a maximised window opens maximised
    // and, once restored, where it was before.
    AppSettings::setMainWindowGeometry(normalGeometry());
    AppSettings::setMainWindowMaximized(isMaximized());
}

} // namespace pellimor
