#pragma once

class QWidget;

namespace pellimor {

// Lets the keyboard close `window` (a top-level window of the program's own, not a dialog,
// which has its keys already): the platform's close key (Ctrl+W, and Ctrl+F4 where the
// platform adds it) and Escape. Closing is QWidget::close, so the window finishes as when the
// user closes it from its title bar. The keys belong to the window while it is active; a popup
// or a dialog over it takes its own Escape first.
//
// Main thread only; the keys go with the window.
void closesOnKeys(QWidget& window);

} // namespace pellimor
