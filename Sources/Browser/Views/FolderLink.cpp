/*
 * Draws a path as a clickable link on at most two lines, shortened at its start, and reports a
 * height that follows the width it is given so a layout can make room for a second line. Every
 * measure (heightForWidth, sizeHint) and paintEvent lays out the lines through linesAt, so the
 * height a layout reserves and the lines painted agree at any width. shownLines gives those lines
 * at the current width.
 */
#include "Browser/Views/FolderLink.h"

#include "Widgets/DarkLook.h"
#include "Widgets/ElidedLines.h"
#include "Widgets/NamedColor.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace pellimor {

namespace {

constexpr int kMaxLines = 2;
constexpr int kMinimumWidth = 40;
constexpr int kPreferredWidth = 320;

} // namespace

FolderLink::FolderLink(const QString& path, QWidget* parent) : QAbstractButton(parent) {
    setText(path);
    setAccessibleName(path);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList FolderLink::linesAt(int width) const {
    return ElidedLines::lay(text(), font(), width, kMaxLines, Qt::ElideLeft);
}

QStringList FolderLink::shownLines() const {
    return linesAt(width());
}

int FolderLink::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    // The first line takes a full font height, and each further line adds one line spacing. With a
    // height of 15 and a spacing of 17, one line is 15 pixels tall and two are 32.
    return metrics.height() + int(linesAt(width).size() - 1) * metrics.lineSpacing();
}

QSize FolderLink::sizeHint() const {
    // The whole path's advance plus one pixel, capped at kPreferredWidth. A path 100 wide asks for
    // 101; one 500 wide asks for 320 and is laid out in two lines at that width.
    const int width = std::min(QFontMetrics(font()).horizontalAdvance(text()) + 1, kPreferredWidth);
    return {width, heightForWidth(width)};
}

QSize FolderLink::minimumSizeHint() const {
    // One line: the height at a given width is heightForWidth's to say.
    return {kMinimumWidth, QFontMetrics(font()).height()};
}

void FolderLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = DarkLook::isDark(this);
    QColor color = namedColor(isEnabled() ? NamedColor::accent : NamedColor::grey, dark);
    // A pressed link draws a shade darker (a factor of 130).
    if (isDown())
        color = color.darker(130);
    painter.setPen(color);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    int y = 0;
    // Each line is drawn one line spacing below the last, matching the height heightForWidth
    // reports.
    for (const QString& line : linesAt(width())) {
        painter.drawText(QRect(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
    // The focus ring is dotted in the text colour. The rectangle is shrunk by one on the right and
    // bottom so those edges fall inside the widget.
    if (hasFocus()) {
        QPen pen(color);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace pellimor
