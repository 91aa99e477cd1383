/*
 * Turns the stored appearance text and the Larger Text flag into concrete values: a colour scheme,
 * a font scale and point sizes, fixed window and row sizes, and the main window's opening
 * geometry. mainOpeningGeometry uses overlap to pick the screen that shares the most area with the
 * saved rectangle. It then uses heldInside to clamp the rectangle into that screen. Without a
 * usable saved rectangle, it centres the design size on the first screen.
 */
#include "App/Appearance.h"

#include <algorithm>

namespace pellimor::Appearance {

ColorScheme colorScheme(const QString& appearance) {
    if (appearance == QLatin1String("dark"))
        return ColorScheme::dark;
    if (appearance == QLatin1String("light"))
        return ColorScheme::light;
    return ColorScheme::system;
}

double fontScale(bool comfortable) {
    return comfortable ? 1.3 : 1.0;
}

double bodyPoints(std::optional<double> desktopPoints, bool comfortable) {
    // Example: a desktop body of 10 points with Larger Text gives 13; an absent or zero size is
    // treated as 10.
    const double desktop = desktopPoints && *desktopPoints > 0 ? *desktopPoints : kFallbackBodyPoints;
    return desktop * fontScale(comfortable);
}

double textPoints(double designPoints, double bodyPoints) {
    // Example: a design size of 17 beside a body of 10 gives 17 × 10 / 13, about 13.1 points.
    return designPoints * bodyPoints / kDesignBodyPoints;
}

QSize mainMinimumSize(bool comfortable) {
    return comfortable ? QSize(1250, 760) : QSize(1000, 640);
}

QSize mainDefaultSize() {
    return QSize(1400, 900);
}

namespace {

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    // The product is taken in 64 bits, so the areas of large rectangles compare without int
    // overflow.
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// `rect` no larger than `room`, moved the least it must to lie inside it.
QRect heldInside(const QRect& rect, const QRect& room) {
    // The size is bounded first, so each upper limit below is at least its lower limit, as
    // std::clamp requires. Example: with a room spanning x 0 to 1920, a rect at x 1500 that is 800
    // wide moves to x 1120.
    const QSize size = rect.size().boundedTo(room.size());
    const int x = std::clamp(rect.x(), room.left(), room.left() + room.width() - size.width());
    const int y = std::clamp(rect.y(), room.top(), room.top() + room.height() - size.height());
    return {QPoint(x, y), size};
}

} // namespace

QRect mainOpeningGeometry(const std::optional<QRect>& saved, const QList<QRect>& screens) {
    if (screens.isEmpty())
        return saved && !saved->isEmpty() ? *saved : QRect(QPoint(0, 0), mainDefaultSize());
    if (saved && !saved->isEmpty()) {
        const QRect* best = nullptr;
        qint64 most = 0;
        for (const QRect& screen : screens) {
            // The comparison is strict, so on a tie the earlier screen wins; a saved rect touching
            // no screen leaves best null and falls through to the centred default.
            if (const qint64 shared = overlap(*saved, screen); shared > most) {
                most = shared;
                best = &screen;
            }
        }
        if (best)
            return heldInside(*saved, *best);
    }
    const QRect& primary = screens.first();
    const QSize size = mainDefaultSize().boundedTo(primary.size());
    // Example: on a 1920 × 1080 primary screen at the origin, a 1400 × 900 window starts at (260,
    // 90).
    return {primary.topLeft() +
                QPoint((primary.width() - size.width()) / 2, (primary.height() - size.height()) / 2),
            size};
}

QSize reportDefaultSize() {
    return QSize(700, 720);
}

int listRowMinimumHeight(bool comfortable) {
    return comfortable ? 34 : 24;
}

} // namespace pellimor::Appearance
