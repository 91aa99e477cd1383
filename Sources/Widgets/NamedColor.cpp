/*
 * Looks colours up in a constant table with one light and dark pair for each of the fourteen
 * NamedColor values, and sets the colour a widget draws its own text with.
 */
#include "Widgets/NamedColor.h"

#include <QPalette>
#include <QWidget>

namespace pellimor {

namespace {

// One name's two values, light look first.
struct Pair {
    NamedColor name;
    QColor light;
    QColor dark;
};

// Dark-look colours are a little brighter, so they keep their contrast on dark backgrounds.
const Pair kTable[] = {
    {NamedColor::teal, QColor(48, 176, 199), QColor(64, 200, 224)},
    {NamedColor::purple, QColor(175, 82, 222), QColor(191, 90, 242)},
    {NamedColor::orange, QColor(255, 149, 0), QColor(255, 159, 10)},
    {NamedColor::yellow, QColor(255, 204, 0), QColor(255, 214, 10)},
    {NamedColor::green, QColor(52, 199, 89), QColor(48, 209, 88)},
    {NamedColor::red, QColor(255, 59, 48), QColor(255, 69, 58)},
    {NamedColor::grey, QColor(142, 142, 147), QColor(152, 152, 157)},
    {NamedColor::accent, QColor(0, 122, 255), QColor(10, 132, 255)},
    {NamedColor::secondary, QColor(0, 0, 0, 128), QColor(255, 255, 255, 140)},
    // White levels 0.9 and 0.22, opaque.
    {NamedColor::barTrack, QColor::fromRgbF(0.9f, 0.9f, 0.9f), QColor::fromRgbF(0.22f, 0.22f, 0.22f)},
    {NamedColor::blue, QColor(0, 122, 255), QColor(10, 132, 255)},
    {NamedColor::pink, QColor(255, 45, 85), QColor(255, 55, 95)},
    {NamedColor::quaternary, QColor(0, 0, 0, 26), QColor(255, 255, 255, 26)},
    {NamedColor::indigo, QColor(88, 86, 214), QColor(94, 92, 230)},
};

} // namespace

// A linear scan of the fourteen entries; accent and blue hold the same values but are separate
// entries.
QColor namedColor(NamedColor name, bool dark) {
    for (const Pair& pair : kTable) {
        if (pair.name == name)
            return dark ? pair.dark : pair.light;
    }
    // Every enumerator has an entry, so only a value cast from some other integer reaches this
    // black or white.
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

// Only the WindowText role changes, the one a QLabel draws its text with; the colour is fixed, so
// a later change of look does not alter it unless this is called again.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace pellimor
