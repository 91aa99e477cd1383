#include "Widgets/GrowToFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace pellimor {

namespace {

// What the window system adds around `window` (its title bar, its borders); nothing before it
// is shown, or where no frame is drawn.
QSize frameExtra(const QWidget* window) {
    const QSize extra = window->frameGeometry().size() - window->size();
    return extra.expandedTo(QSize(0, 0));
}

// The window a sheet opens over; null for a window of its own.
const QWidget* ownerOf(const QWidget* sheet) {
    return sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
}

} // namespace

QRect sheetRoom(const QWidget* sheet) {
    const QWidget* owner = ownerOf(sheet);
    QScreen* screen = (owner ? owner : sheet)->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect placeSheet(const QSize& size, const QRect& window, const QRect& room) {
    const QSize fitted = size.boundedTo(room.size());
    QPoint at;
    if (window.isValid())
        at = QPoint(window.x() + (window.width() - fitted.width()) / 2, window.y());
    else
        at = QPoint(room.x() + (room.width() - fitted.width()) / 2,
                    room.y() + (room.height() - fitted.height()) / 2);
    // Up and left first, so a sheet that is as large as the room starts at its top left.
    at.setX(std::max(std::min(at.x(), room.x() + room.width() - fitted.width()), room.x()));
    at.setY(std::max(std::min(at.y(), room.y() + room.height() - fitted.height()), room.y()));
    return {at, fitted};
}

void fitToScreen(QWidget* sheet) {
    const QRect room = sheetRoom(sheet);
    if (room.isEmpty())
        return;
    const QSize extra = frameExtra(sheet);
    const QSize inner = (room.size() - extra).expandedTo(QSize(1, 1));
    sheet->setMinimumSize(sheet->minimumSize().boundedTo(inner));
    const QSize size = sheet->size().boundedTo(inner);
    if (size != sheet->size())
        sheet->resize(size);
    const QWidget* owner = ownerOf(sheet);
    // A window of its own stays where it was put (or where the window system puts it), only
    // brought inside the room.
    if (!owner && !sheet->testAttribute(Qt::WA_Moved))
        return;
    const QRect placed =
        placeSheet(size + extra, owner ? owner->frameGeometry() : QRect(sheet->pos(), size + extra), room);
    // A window's position is its frame's.
    sheet->move(placed.topLeft());
}

void growToFit(QWidget* window) {
    QLayout* layout = window->layout();
    if (!layout)
        return;
    int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width())
                                             : layout->totalSizeHint().height();
    const QRect room = sheetRoom(window);
    const QSize extra = frameExtra(window);
    if (!room.isEmpty())
        wanted = std::min(wanted, std::max(room.height() - extra.height(), window->minimumHeight()));
    if (wanted > window->height())
        window->resize(window->width(), wanted);
    // Grown past the bottom of the screen: up into it, as far as its top allows.
    if (window->isVisible() && !room.isEmpty()) {
        const QRect frame = window->frameGeometry();
        const QRect placed = placeSheet(frame.size(), frame, room);
        if (placed.topLeft() != frame.topLeft())
            window->move(placed.topLeft());
    }
}

SheetBody::SheetBody(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("sheetBody"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The sheet's own ground shows through.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
}

QSize SheetBody::sizeHint() const {
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    const QSize hint = content->sizeHint();
    const int width = viewport()->width() > 0 && isVisible() ? viewport()->width() : hint.width();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : hint.height();
    return {hint.width() + frame, std::max(height, content->minimumSizeHint().height()) + frame};
}

bool SheetBody::eventFilter(QObject* watched, QEvent* event) {
    // What the content needs changed (a line arrived, a part showed): so does what this asks.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

QSize SheetBody::minimumSizeHint() const {
    // As narrow as its content can be; as low as a few lines, below which it scrolls.
    const QWidget* content = widget();
    const int frame = 2 * frameWidth();
    const int lines = 4 * fontMetrics().lineSpacing();
    if (!content)
        return {frame, lines + frame};
    const int height = std::min(lines, content->minimumSizeHint().height());
    return {content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + frame,
            height + frame};
}

SheetColumns sheetColumns(QWidget* sheet, int spacing, int padding) {
    auto* column = new QVBoxLayout(sheet);
    column->setSpacing(spacing);
    column->setContentsMargins(padding, padding, padding, padding);
    auto* content = new QWidget(sheet);
    content->setObjectName(QStringLiteral("sheetContent"));
    auto* body = new QVBoxLayout(content);
    body->setSpacing(spacing);
    body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SheetBody(content, sheet), 1);
    return {column, body};
}

} // namespace pellimor
