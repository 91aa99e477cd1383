#pragma once

#include "App/Tone.h"

#include <QColor>

class QStyleOptionViewItem;

namespace pellimor {

// The colour a tone stands for in the light look, or in the dark look when `dark`: the named
// colours (NamedColor.h), and for primary, which has none, the look's plain text colour (black,
// or white in the dark look). Every view that draws engine tones maps them here.
QColor toneColor(Tone tone, bool dark);

// The same in a cell drawn with `option`: primary is the palette's text colour (its highlighted
// text on a selected row), and secondary on a selected row is the dark look's, which reads on
// the highlight. Main thread only.
QColor toneColor(Tone tone, bool dark, const QStyleOptionViewItem& option);

} // namespace pellimor
