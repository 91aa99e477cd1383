/*
 * Maps engine tones to colours. Without a style option the named colours are used. With one,
 * primary and a selected row's secondary follow the cell's palette and selection.
 */
#include "Widgets/ToneColor.h"

#include "Widgets/NamedColor.h"

#include <QStyle>
#include <QStyleOptionViewItem>

namespace pellimor {

QColor toneColor(Tone tone, bool dark) {
    switch (tone) {
    case Tone::primary:
        // Primary has no named colour and leaves the switch for the black-or-white return below.
        break;
    case Tone::secondary:
        return namedColor(NamedColor::secondary, dark);
    case Tone::green:
        return namedColor(NamedColor::green, dark);
    case Tone::blue:
        return namedColor(NamedColor::blue, dark);
    case Tone::red:
        return namedColor(NamedColor::red, dark);
    case Tone::orange:
        return namedColor(NamedColor::orange, dark);
    case Tone::pink:
        return namedColor(NamedColor::pink, dark);
    case Tone::teal:
        return namedColor(NamedColor::teal, dark);
    case Tone::purple:
        return namedColor(NamedColor::purple, dark);
    case Tone::grey:
        return namedColor(NamedColor::grey, dark);
    }
    // Also reached by any value outside the listed tones.
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor toneColor(Tone tone, bool dark, const QStyleOptionViewItem& option) {
    const bool selected = option.state & QStyle::State_Selected;
    switch (tone) {
    case Tone::primary:
        return option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    case Tone::secondary:
        // A selected row's secondary takes the dark look's variant regardless of `dark`.
        return toneColor(tone, dark || selected);
    case Tone::green:
    case Tone::blue:
    case Tone::red:
    case Tone::orange:
    case Tone::pink:
    case Tone::teal:
    case Tone::purple:
    case Tone::grey:
        return toneColor(tone, dark);
    }
    // Reached only for a value outside the listed tones.
    return option.palette.color(QPalette::Text);
}

} // namespace pellimor
