/*
 * Implements the drawing pieces shared by table cells and panels. Most functions test for a null
 * painter and register their tip after the drawing step, so a pass with no painter yields the same
 * tip areas that painting would. Functions that set pens, fonts, brushes, clips or render hints
 * wrap those changes in save and restore. Private helpers scale a colour's alpha, read the device
 * pixel ratio for sharp tinted pixmaps, and normalise search spans before highlighted text is laid
 * out with QTextLayout.
 */
#include "Widgets/CellPainter.h"

#include "App/SizeBar.h"
#include "Support/Numbers.h"
#include "Widgets/IconHitArea.h"
#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"
#include "Widgets/TipRegions.h"
#include "Widgets/ToneColor.h"
#include "Widgets/UiFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

namespace pellimor::CellPainter {

namespace {

// Multiplies the alpha already present rather than replacing it: a colour at alpha 0.8 faded by
// 0.5 ends at 0.4.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Falls back to a ratio of 1 when there is no painter or no paint device.
qreal devicePixelRatio(const QPainter* painter) {
    return painter && painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
}

// The spans inside [0, visible), in order, overlapping and touching ones merged.
QList<TextSpan> cleaned(const QList<TextSpan>& spans, qsizetype visible) {
    QList<TextSpan> clipped;
    for (const TextSpan& span : spans) {
        // Spans with no length, a negative length, or a start at or past the visible end are
        // dropped.
        if (span.length <= 0 || span.start >= visible)
            continue;
        qsizetype end = 0;
        if (__builtin_add_overflow(span.start, span.length, &end))
            end = visible; // only a start above 0 with a huge length overflows
        // Clamping works on both ends: with visible 10, a span at -3 of length 5 becomes 0..2, and
        // one at 8 of length 5 becomes 8..10.
        end = std::min(end, visible);
        const qsizetype start = std::max<qsizetype>(span.start, 0);
        if (end > start)
            clipped.append({start, end - start});
    }
    // Sorting by start lets one forward pass merge everything.
    std::sort(clipped.begin(), clipped.end(),
              [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    QList<TextSpan> merged;
    for (const TextSpan& span : clipped) {
        // Touching spans merge as well: 0..3 followed by 3..5 gives 3 <= 3, so one span 0..5; a
        // span lying inside the last one leaves its end unchanged through the max.
        if (!merged.isEmpty() && span.start <= merged.last().start + merged.last().length) {
            TextSpan& last = merged.last();
            last.length = std::max(last.start + last.length, span.start + span.length) - last.start;
        } else {
            merged.append(span);
        }
    }
    return merged;
}

} // namespace

// The copy drops the text, the icon and their feature flags so the style paints only the item
// panel; the widget's own style is preferred so the background matches the view.
void drawBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    QStyleOptionViewItem background(option);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
}

void drawText(QPainter* painter, const QRectF& area, const QString& text, const QFont& font,
              const QColor& color, Qt::Alignment alignment, Qt::TextElideMode elide) {
    // Nothing is drawn with no painter or with an area of no width.
    if (!painter || area.width() <= 0)
        return;
    const QString shown = QFontMetricsF(font).elidedText(text, elide, area.width());
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    // Only the horizontal part of the caller's alignment is kept; the text is always centred
    // vertically.
    painter->drawText(area, int((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), shown);
    painter->restore();
}

void drawIcon(QPainter* painter, const QString& symbol, const QRectF& box, const QColor& color) {
    // The pixmap is requested at the box's rounded size and drawn unscaled at its top-left, so a
    // box with fractional size is covered only to the rounded size.
    if (!painter || box.isEmpty())
        return;
    painter->drawPixmap(box.topLeft(), Icons::tinted(symbol, QSize(qRound(box.width()), qRound(box.height())),
                                                     color, devicePixelRatio(painter)));
}

// ---- Pills ----------------------------------------------------------------------------------

QFont pillFont(double scale) {
    return UiFont::font(10, QFont::Bold, scale);
}

// A label 20 pixels wide in a 13-pixel-high font gives a pill 30 × 15.
QSizeF pillSize(const QString& label, double scale) {
    const QFontMetricsF metrics(pillFont(scale));
    return {metrics.horizontalAdvance(label) + 2 * pillPaddingX, metrics.height() + 2 * pillPaddingY};
}

QList<Pill> tonedPills(const QList<TonePill>& pills, bool dark, const QStyleOptionViewItem& option,
                       qreal opacity) {
    QList<Pill> list;
    list.reserve(pills.size());
    for (const TonePill& pill : pills)
        list.append(Pill{pill.label, toneColor(pill.tone, dark, option), pill.tip, opacity});
    return list;
}

qreal pillsWidth(const QList<Pill>& pills, qreal gap, double scale) {
    qreal width = 0;
    for (const Pill& pill : pills)
        width += pillSize(pill.label, scale).width();
    // n pills have n - 1 gaps; with none the answer is 0 rather than a negative gap.
    return pills.isEmpty() ? 0 : width + gap * qreal(pills.size() - 1);
}

qreal drawPills(QPainter* painter, const QRectF& area, const QList<Pill>& pills, qreal gap, double scale,
                TipRegions* tips) {
    if (pills.isEmpty())
        return 0;
    const QFont font = pillFont(scale);
    qreal x = area.left();
    for (const Pill& pill : pills) {
        const QSizeF size = pillSize(pill.label, scale);
        // Each capsule is centred on the area's vertical centre, whatever the area's height.
        const QRectF capsule(x, area.center().y() - size.height() / 2, size.width(), size.height());
        if (painter) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            // The fill is faded by the pill's opacity while the label keeps the full colour.
            painter->setBrush(withOpacity(pill.color, pill.opacity));
            // A radius of half the height gives the capsule its round ends.
            const qreal radius = capsule.height() / 2;
            painter->drawRoundedRect(capsule, radius, radius);
            painter->setPen(pill.color);
            painter->setFont(font);
            painter->drawText(capsule, Qt::AlignCenter, pill.label);
            painter->restore();
        }
        if (tips)
            tips->add(capsule, pill.tip);
        x += size.width() + gap;
    }
    // After the loop x sits one gap past the last pill: pills 30 and 40 wide with gap 4 leave x at
    // left + 78, so the width is 74.
    return x - gap - area.left();
}

void drawPillCell(QPainter* painter, const QRectF& area, const QList<Pill>& pills, qreal gap, double scale,
                  bool trailing, TipRegions* tips) {
    const qreal width = pillsWidth(pills, gap, scale);
    // When the pills are wider than the area, trailing falls back to the left edge instead of
    // starting before it.
    const qreal left = trailing ? std::max(area.left(), area.right() - width) : area.left();
    drawPills(painter, QRectF(left, area.top(), width, area.height()), pills, gap, scale, tips);
}

// ---- The online dot -------------------------------------------------------------------------

QString onlineTip(bool online) {
    return online ? QStringLiteral("Drive connected") : QStringLiteral("Drive not connected");
}

void drawOnlineDot(QPainter* painter, const QPointF& centre, qreal diameter, bool online, bool dark,
                   TipRegions* tips) {
    // The dot's square is centred on `centre`, so the tip covers exactly the drawn circle's
    // bounds.
    const QRectF dot(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    if (painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(online ? namedColor(NamedColor::green, dark)
                                 : withOpacity(namedColor(NamedColor::grey, dark), 0.5));
        painter->drawEllipse(dot);
        painter->restore();
    }
    if (tips)
        tips->add(dot, onlineTip(online));
}

// ---- Numbers ----------------------------------------------------------------------------------

QFont digitFont(qreal points, std::optional<QFont::Weight> weight, double scale) {
    QFont font = UiFont::font(points, weight, scale);
    // Only the family is replaced; the size and weight come from UiFont.
    font.setFamilies({QStringLiteral("DejaVu Sans")});
    return font;
}

QString bytesText(qint64 bytes) {
    return ByteCount::file(bytes);
}

QString wholeNumberText(qint64 number) {
    return QLocale().toString(number);
}

void drawDigits(QPainter* painter, const QRectF& area, const QString& text, Qt::Alignment alignment,
                const QFont& font, const QColor& color) {
    if (!painter)
        return;
    // A vertical alignment from the caller is kept; only when it gives none is the text centred
    // vertically.
    if (!(alignment & Qt::AlignVertical_Mask))
        alignment |= Qt::AlignVCenter;
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, area.width());
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(area, int(alignment), shown);
    painter->restore();
}

// ---- Highlighted text ---------------------------------------------------------------------------

void drawHighlighted(QPainter* painter, const QRectF& area, const QString& text, const QList<TextSpan>& spans,
                     const QFont& font, const QColor& color, bool dark) {
    if (!painter || text.isEmpty())
        return;
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, area.width());
    // Shortened text keeps a prefix of the original and ends in the ellipsis, which is never
    // highlighted.
    const qsizetype visible = shown == text ? text.size() : std::max<qsizetype>(shown.size() - 1, 0);

    // One unwrapped line is laid out from the shown text, so format ranges index the same
    // characters as the original text's visible prefix.
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // If no line can be created, the layout is closed and nothing is drawn.
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    // A negative area width is treated as 0 so the line width is never negative.
    line.setLineWidth(std::max<qreal>(area.width(), 0));
    layout.endLayout();

    QList<QTextLayout::FormatRange> marks;
    QTextCharFormat mark;
    mark.setBackground(withOpacity(namedColor(NamedColor::yellow, dark), 0.6));
    // Marked characters are drawn in black whatever `color` is, so they stay readable on the
    // yellow.
    mark.setForeground(QColor(Qt::black));
    // Spans are cleaned against `visible`, not the shown length: for "abcdefgh" shortened to
    // "abc…", visible is 3 and the ellipsis at index 3 is never marked.
    for (const TextSpan& span : cleaned(spans, visible))
        marks.append({int(span.start), int(span.length), mark});

    painter->save();
    painter->setPen(color);
    // Intersecting keeps any clip the caller already set, such as a delegate's cell clip.
    painter->setClipRect(area, Qt::IntersectClip);
    layout.draw(painter, QPointF(area.left(), area.center().y() - line.height() / 2), marks);
    painter->restore();
}

// ---- The favourite star -------------------------------------------------------------------------

QString starTip(bool favorite) {
    return favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
}

void drawStar(QPainter* painter, const QRectF& frame, bool favorite, bool dark, TipRegions* tips) {
    if (painter) {
        const QColor color =
            favorite ? namedColor(NamedColor::yellow, dark) : namedColor(NamedColor::secondary, dark);
        // The pixmap is built at the frame's integer size and then drawn into the frame through
        // its full source rectangle, so smooth scaling covers a fractional frame.
        const QPixmap star = Icons::tinted(favorite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                           frame.size().toSize(), color, devicePixelRatio(painter));
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(frame, star, QRectF(QPointF(0, 0), star.size()));
        painter->restore();
    }
    if (tips)
        tips->add(iconHitArea(frame, starHitMargin), starTip(favorite));
}

// ---- The size bar -------------------------------------------------------------------------------

void drawSizeBar(QPainter* painter, const QRectF& rect, const SizeBar& bar, bool dark, TipRegions* tips) {
    if (painter && !rect.isEmpty()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Half the shorter side makes the track a capsule even when the rect is taller than it is
        // wide.
        const qreal radius = std::min(rect.height(), rect.width()) / 2;

        QPainterPath track;
        track.addRoundedRect(rect, radius, radius);
        painter->fillPath(track, namedColor(NamedColor::barTrack, dark));
        // The outline lies inside the edge: a 1-pixel line centred half a pixel in.
        painter->setPen(QPen(withOpacity(namedColor(NamedColor::secondary, dark), 0.45), 1));
        painter->setBrush(Qt::NoBrush);
        // The outline's rect is inset by half a pixel, so its radius shrinks by the same half
        // pixel, never below 0.
        const qreal inner = std::max<qreal>(radius - 0.5, 0);
        painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), inner, inner);

        // The filled segment widths come from the bar for this rect's width.
        const SizeBar::Widths widths = bar.widths(rect.width());
        if (widths.filled > 0) {
            const QRectF filled(rect.left(), rect.top(), widths.filled, rect.height());
            // The filled part gets its own capsule clip, so a short fill still ends in a rounded
            // edge rather than a square one.
            const qreal capsule = std::min(filled.height(), filled.width()) / 2;
            QPainterPath clip;
            clip.addRoundedRect(filled, capsule, capsule);
            painter->setClipPath(clip, Qt::IntersectClip);
            const std::pair<double, NamedColor> segments[] = {
                {widths.optimized, NamedColor::teal},
                {widths.proxy, NamedColor::purple},
                {widths.render, NamedColor::orange},
            };
            qreal x = rect.left();
            for (const auto& [width, color] : segments) {
                // Segments are laid end to end from the left; zero, negative and NaN widths are
                // skipped, as !(width > 0) is true for NaN.
                if (!(width > 0))
                    continue;
                painter->fillRect(QRectF(x, rect.top(), width, rect.height()), namedColor(color, dark));
                x += width;
            }
        }
        painter->restore();
    }
    // The tip covers the whole rect, even in a pass with no painter or when the rect is empty.
    if (tips)
        tips->add(rect, bar.tooltip());
}

QRectF sizeBarCellRect(const QRectF& cell, qreal inset) {
    // A cell at x 10 and 100 wide with inset 6 gives a bar from 16 and 88 wide, 8 high around the
    // cell's centre; insets wider than the cell give width 0.
    return {cell.left() + inset, cell.center().y() - sizeBarCellHeight / 2,
            std::max<qreal>(cell.width() - 2 * inset, 0), sizeBarCellHeight};
}

} // namespace pellimor::CellPainter
