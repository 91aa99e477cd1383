#pragma once

#include <QMainWindow>

class QCloseEvent;
class QShowEvent;
class QToolBar;

namespace pellimor {

// The main window "Tovlin": the menu bar, the content's toolbar and one content widget. The
// application object decides its minimum size and colours; the content is made by
// makeMainContent(). The toolbar's labels are kept readable in the dark look
// (ToolbarContrastProbe).
//
// It opens where it was when it was last closed ("mainWindowGeometry", "mainWindowMaximized"),
// held to the available area of the screen that place is on; the first time, or when that
// screen is gone, at the design's size or the primary screen's available area, whichever is
// smaller (Appearance::mainOpeningGeometry). Closing it keeps its place for the next run.
//
// Main thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Puts `content` in the window in place of the previous one, which is deleted with its
    // toolbar; `toolbar` (none for a content without one) goes along the top.
    void setContent(QWidget* content, QToolBar* toolbar = nullptr);

Q_SIGNALS:
    // Each time the window is shown (not when it is only uncovered or restored by the system).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QToolBar* m_toolbar = nullptr;
};

} // namespace pellimor
