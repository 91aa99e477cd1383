/*
 * Picks the text colours a delegate draws one row with, from the item's style option and whether
 * its palette looks dark. faded() scales a colour's alpha.
 */
#include "RowColors.h"

#include "DarkLook.h"
#include "NamedColor.h"

#include <QStyleOptionViewItem>

namespace pellimor {

QColor faded(QColor color, qreal opacity) {
    // Example: alpha 1.0 at 0.75 gives 0.75; alpha 0.5 gives 0.375.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

RowColors RowColors::of(const QStyleOptionViewItem& option) {
    RowColors c;
    c.dark = DarkLook::isDark(option.palette);
    c.selected = option.state & QStyle::State_Selected;
    if (c.selected) {
        // A selected row in an inactive window takes the inactive group's highlighted text.
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        c.text = option.palette.color(group, QPalette::HighlightedText);
        c.secondary = faded(c.text, 0.75);
        c.accent = c.text;
    } else {
        c.text = option.palette.color(QPalette::Active, QPalette::Text);
        c.secondary = namedColor(NamedColor::secondary, c.dark);
        c.accent = namedColor(NamedColor::accent, c.dark);
    }
    return c;
}

} // namespace pellimor
