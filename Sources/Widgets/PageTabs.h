#pragma once

#include <QList>

class QAbstractButton;
class QWidget;

namespace pellimor {

// Lets assistive technology meet `list` as a list of page tabs (QAccessible::PageTabList) and
// each of `tabs`, checkable buttons of which one is checked, as one page tab
// (QAccessible::PageTab): named by its text, selected while checked, and chosen by its Press
// action as by a click. Qt would offer checkable buttons, which a screen reader announces as
// toggles or check boxes, and so says nothing of one page among several.
//
// Call once the buttons have their text; the widgets keep the mark for their life.
// Main thread only.
void announceAsPageTabs(QWidget& list, const QList<QAbstractButton*>& tabs);

} // namespace pellimor
