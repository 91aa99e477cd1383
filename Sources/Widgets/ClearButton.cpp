#include "Widgets/ClearButton.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace pellimor {

void showClearButton(QLineEdit& edit, const QString& name) {
    edit.setClearButtonEnabled(true);
    // The button Qt made is a tool button of the field's own carrying its clear action, which
    // Qt names so.
    const auto* clear = edit.findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    for (QToolButton* button : edit.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (clear && button->defaultAction() == clear)
            button->setAccessibleName(name);
    }
}

} // namespace pellimor
