#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// The look the application gives its windows, decided from the stored settings "appearance"
// and "comfortableText" ("Larger Text"). Plain rules; the windows apply them.
namespace pellimor::Appearance {

enum class ColorScheme { system, light, dark };

// "dark" gives the dark scheme, "light" the light one; any other text ("system", "Dark", "")
// leaves the window following the system. The comparison is exact and case-sensitive.
ColorScheme colorScheme(const QString& appearance);

// The font scale "Larger Text" puts on top of every size: 1.3 with it, else 1.0.
double fontScale(bool comfortable);

// The size the design gives its body text, in its points. Every other size of the design is
// kept as a ratio of it, so a 17-point title stands 17/13 times as large as the body whatever
// the body is here.
inline constexpr double kDesignBodyPoints = 13;
// The body text's size when the desktop names none.
inline constexpr double kFallbackBodyPoints = 10;

// The body text's size in points: the desktop's own (`desktopPoints`; 10 when the desktop names
// none, or names no positive size) times the font scale.
double bodyPoints(std::optional<double> desktopPoints, bool comfortable);

// The size in points of a text the design gives `designPoints`, beside a body of `bodyPoints`.
double textPoints(double designPoints, double bodyPoints);

// The main window's smallest size: 1250 × 760 with "Larger Text", else 1000 × 640. The window
// holds it to its screen's available area.
QSize mainMinimumSize(bool comfortable);

// The main window's size in the design, where the screen leaves room for it.
QSize mainDefaultSize();

// Where the main window opens, as a window geometry (its inside, without the frame the window
// system adds): `saved` when there is one, on the screen whose available area (among
// `screens`) holds the most of it, made no larger than that area and moved as little as it
// must to lie inside it. Without a saved place, or with one that lies on none of the screens
// (the screen it was on is gone), the design's size, no larger than the first screen's area
// (the primary screen's), centred on it. An empty `screens` gives the design's size at the
// origin, or the saved place as it is.
QRect mainOpeningGeometry(const std::optional<QRect>& saved, const QList<QRect>& screens);

// The report window's size when it first opens.
QSize reportDefaultSize();

// The least height of a list row: 34 with "Larger Text", else 24.
int listRowMinimumHeight(bool comfortable);

} // namespace pellimor::Appearance
