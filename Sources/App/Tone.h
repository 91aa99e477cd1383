#pragma once

#include <QString>

namespace pellimor {

// The colour a text, symbol or pill is drawn in, named by its role so an engine can say it
// without knowing colours: every view maps it to the colour of its look with toneColor
// (Widgets/ToneColor.h).
enum class Tone {
    primary,   // the look's own text colour
    secondary, // dimmed text: dashes, details, amounts that need no attention
    green,     // all is well; search matches; installed
    blue,      // will change when opened (a library Final Cut Pro updates)
    red,       // cannot be used here; missing things
    orange,    // needs attention; render files; incomplete
    pink,      // missing media files
    teal,      // optimized media
    purple,    // proxy media
    grey,      // cannot tell (a status symbol)
};

// A pill as an engine says it: a short label in a tone, with the tip that explains it. The
// views paint it with CellPainter.
struct TonePill {
    QString label;
    Tone tone = Tone::secondary;
    QString tip;
    bool operator==(const TonePill&) const = default;
};

} // namespace pellimor
