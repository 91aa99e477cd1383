/*
 * Binds the platform's close key and Escape to closing the given window.
 */
#include "Widgets/CloseKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace pellimor {

void closesOnKeys(QWidget& window) {
    auto* close = new QShortcut(QKeySequence::Close, &window);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    for (QShortcut* shortcut : {close, escape}) {
        // Fires only while this window is active, not while another window has focus.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, &window, &QWidget::close);
    }
}

} // namespace pellimor
