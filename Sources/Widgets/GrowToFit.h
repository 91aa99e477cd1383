#pragma once

#include <QRect>
#include <QScrollArea>
#include <QSize>

class QVBoxLayout;
class QWidget;

namespace pellimor {

// Makes `window` as tall as its layout needs at its present width, and never shorter than it
// is, but never taller than the room its screen has (sheetRoom); a window that grew past the
// bottom of that room moves up into it. A window's minimum height leaves out wrapped lines, so
// a text that arrives after the window is shown (a plan's blockers, a run's message) would
// squeeze the part that stretches; growing only keeps the window from jumping while its content
// changes. Sheets call it on each of their LayoutRequest events. Main thread only.
void growToFit(QWidget* window);

// The room a sheet has: the available area (without panels and docks) of the screen it opens
// on, which is the screen of the window it opens over, else its own, else the primary screen.
// Empty when there is no screen at all.
QRect sheetRoom(const QWidget* sheet);

// Where a sheet of `size` goes over the window whose frame is `window`, inside `room`: no
// larger than the room, centred across the window, its top at the window's top (as a sheet
// drops from the window's title), then moved up and left as far as it must to stay inside the
// room. Frame sizes, on both sides. A null `window` centres it in the room.
QRect placeSheet(const QSize& size, const QRect& window, const QRect& room);

// Fits `sheet` to the screen it opens on and puts it over its parent window: its least size
// and its size no larger than the room (what then does not fit is its body's to scroll), and
// its place as placeSheet says. A window without a parent keeps its place, moved only as far as
// it must to lie inside the room. Sheets and windows call it as they are shown. Main thread
// only.
void fitToScreen(QWidget* sheet);

// The part of a sheet above its row of buttons. It asks for the whole height its content needs
// at the width it has, so a sheet with room shows everything without a scroll bar; when the
// screen holds the sheet smaller, this part scrolls and the buttons below it stay in view. Its
// content follows its width (it never widens the sheet past it). Main thread only.
class SheetBody final : public QScrollArea {
public:
    // Takes `content` as the scrolled widget.
    SheetBody(QWidget* content, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The two columns of a sheet whose part above its buttons scrolls: the sheet's own, with
// `spacing` between its parts and `padding` around them, which holds that part (a SheetBody)
// and then what the sheet adds below it (its buttons); and that part's, with the same spacing,
// for everything above the buttons. Main thread only.
struct SheetColumns {
    QVBoxLayout* sheet = nullptr;
    QVBoxLayout* body = nullptr;
};
SheetColumns sheetColumns(QWidget* sheet, int spacing, int padding);

} // namespace pellimor
