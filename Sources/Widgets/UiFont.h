#pragma once

#include <QFont>
#include <functional>
#include <optional>

class QObject;

// Every font the program shows. The body text is the desktop's own font at the desktop's own
// size (the platform's application font; 10 points where the platform names none), times the
// font scale (1.3 with "Larger Text", else 1.0). The design gives its sizes in its own points,
// with a 13-point body: a size of `points` shows at points / 13 of the body, so a 17-point
// title stays 17/13 of the body, and a 13-point text is the body itself. Paddings, dots and
// spacings are logical pixels and do not scale. The application's font is the body
// (applyApplicationFont), so menus, dialogs, message boxes and sheets share it; views that
// keep a font of their own re-font when the settings store reports "comfortableText"
// (watchComfortableText). Main thread only.
namespace pellimor::UiFont {

// The desktop's body size in points from the font the platform gives the application: its
// point size, or its pixel size at `dotsPerInch`. None for Qt's own stand-in, which the
// platform gives where the desktop names no font ("Sans Serif" at 9 points, or a font whose
// size nobody set).
std::optional<double> desktopPoints(const QFont& platformFont, double dotsPerInch);

// The font the desktop names: the platform theme's, or the one stood in for it.
QFont desktopFont();
// Stands `font` in for the desktop's font, as a desktop that names it would (the layout tests
// try the fonts of several desktops); none goes back to the platform's. Call
// applyApplicationFont() after it.
void setDesktopFont(const std::optional<QFont>& font);

// The body's size before the font scale: the desktop's, else 10 points. The platform's is read
// once.
double desktopBodyPoints();

// The body font now: the desktop's font at its size times the font scale in force.
QFont bodyFont();

// Makes the body font the application's font, so that every widget without a font of its own,
// every menu, dialog and message box follows it; again when "Larger Text" changes.
void applyApplicationFont();

// A text the design gives `points`, in the application's font family, with the weight given or
// regular, at the font scale in force.
QFont font(qreal points, std::optional<QFont::Weight> weight = std::nullopt);

// The same for an explicit scale, without reading the settings (measurers, tests).
QFont font(qreal points, std::optional<QFont::Weight> weight, double scale);

// The scale in force now, from "comfortableText".
double scale();

// What one of the design's points is in this program's points now: the body over 13, times
// the font scale. Pages laid out from the design's sizes (the manual's) are scaled by it.
double sizeRatio();

// `points` of the design as logical pixels, as the fonts above convert their sizes on this
// screen before the font scale (at 96 dots per inch a point is 4/3 of a pixel, and the design's
// 13-point body is the desktop's body). Lengths laid out beside text and given in the design's
// points, such as column widths, go through here, so a column meant to hold a 13-point text
// holds the body here.
double pixels(double points);

// Calls `refont` on `context`'s thread each time "comfortableText" changes, for as long as
// `context` lives.
void watchComfortableText(QObject* context, std::function<void()> refont);

} // namespace pellimor::UiFont

namespace pellimor {
// The short spelling views use.
inline QFont uiFont(qreal points, std::optional<QFont::Weight> weight = std::nullopt) {
    return UiFont::font(points, weight);
}
} // namespace pellimor
