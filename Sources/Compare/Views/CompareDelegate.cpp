/*
 * Paints each Compare table cell from the CNode the model holds for its index, one column per
 * case. Colours come from the item's RowColors, so selection and the dark look are followed per
 * cell. Font and icon sizes are multiplied by UiFont::scale(), while the gaps and the dot stay in
 * logical pixels. The "Open" column hands its two button descriptions to CellLayoutDelegate's
 * layoutButtons, so that one pass serves painting, tooltips and hit areas. Where a step draws only
 * through a painter, it is guarded, because layout may be called without one.
 */
#include "Compare/Views/CompareDelegate.h"

#include "Compare/CompareColumns.h"
#include "Compare/Views/CompareModel.h"
#include "Widgets/CellPainter.h"
#include "Widgets/DarkLook.h"
#include "Widgets/NamedColor.h"
#include "Widgets/RowColors.h"
#include "Widgets/UiFont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace pellimor {

namespace {

// Logical pixels; they do not scale with "Larger Text", the fonts and icons do.
constexpr qreal kStatusGap = 5; // the status symbol from its label
constexpr qreal kNameGap = 6;   // the online dot from the drive name
constexpr qreal kDot = 6;       // the online dot
constexpr qreal kStatusIcon = 13;

using CellPainter::drawIcon;
using CellPainter::drawText;

QColor labelColor(const QString& label, const RowColors& c) {
    // On the selection's colour, orange or green would hardly read: the label takes the text's
    // there, and the group's symbol keeps its colour.
    if (c.selected)
        return c.text;
    // Labels are matched by their exact text, so a label with any other wording or case falls
    // through to the secondary colour.
    if (label == QLatin1String("Behind") || label == QLatin1String("Diverged") ||
        label == QLatin1String("Mixed"))
        return namedColor(NamedColor::orange, c.dark);
    if (label == QLatin1String("Newest"))
        return namedColor(NamedColor::green, c.dark);
    return c.secondary;
}

} // namespace

// CompareColumns::open tells the base class which column holds the buttons. The model is kept by
// reference, so it must outlive the delegate.
CompareDelegate::CompareDelegate(const CompareModel& model, QObject* parent)
    : CellLayoutDelegate(CompareColumns::open, parent), m_model(model) {}

QString CompareDelegate::shownDetails(const CNode& row, const QFontMetricsF& metrics, qreal width) {
    // For example, a copy row with details such as "/Volumes/B/Films.fcpbundle — 2 older" that is
    // too wide keeps " — 2 older" whole and shortens only the path to the room that is left.
    if (metrics.horizontalAdvance(row.details) <= width)
        return row.details;
    // Only a copy row whose details begin with its own library path is split. A group row, a row
    // without a path, or details that start otherwise go straight to being shortened at the end.
    if (!row.isGroup && row.libPath && row.details.startsWith(*row.libPath)) {
        const QString after = row.details.mid(row.libPath->size());
        // The room can be negative when the tail alone is wider than the cell; the threshold test
        // below then fails and the whole line is shortened.
        const qreal room = width - metrics.horizontalAdvance(after);
        // A path of a few letters around "…" still tells the copies apart; less would not.
        if (room >= metrics.horizontalAdvance(QStringLiteral("/Vol…/a")))
            return metrics.elidedText(*row.libPath, Qt::ElideMiddle, room) + after;
    }
    return metrics.elidedText(row.details, Qt::ElideRight, width);
}

QString CompareDelegate::tip(Part part) {
    return part == Part::folder ? QStringLiteral("Open the folder that contains this copy")
                                : QStringLiteral("Open this copy in Final Cut Pro");
}

void CompareDelegate::layout(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                             TipRegions* tips, QList<CellButton>* buttons) const {
    // An index the model has no node for draws nothing and adds no tips or buttons.
    const CNode* row = m_model.node(index);
    if (!row)
        return;
    const RowColors c = RowColors::of(option);
    const double scale = UiFont::scale();
    const QRectF cell = QRectF(option.rect).adjusted(padX, 0, -padX, 0);
    const Qt::Alignment alignment = m_model.alignment(index.column());

    switch (index.column()) {
    case CompareColumns::status: {
        qreal x = cell.left();
        if (row->isGroup) {
            // The icon side is rounded to whole pixels: 13 logical at scale 1.5 gives 19.5, which
            // rounds to 20.
            const qreal side = std::round(kStatusIcon * scale);
            // Rank 2 gets the green checkmark; every other rank gets the orange triangle.
            const bool good = row->rank == 2;
            drawIcon(painter,
                     good ? QStringLiteral("checkmark.circle.fill")
                          : QStringLiteral("exclamationmark.triangle.fill"),
                     QRectF(x, cell.center().y() - side / 2, side, side),
                     namedColor(good ? NamedColor::green : NamedColor::orange, c.dark));
            x += side + kStatusGap;
        }
        // The text starts after the symbol on a group row and at the cell's left on a copy row. A
        // group's label is bold.
        drawText(painter, QRectF(x, cell.top(), cell.right() - x, cell.height()), row->label,
                 UiFont::font(12, row->isGroup ? std::optional(QFont::Bold) : std::nullopt, scale),
                 labelColor(row->label, c), Qt::AlignLeft);
        return;
    }
    case CompareColumns::name: {
        qreal x = cell.left();
        if (!row->isGroup) {
            // The dot's centre lies half a dot in from the cell's left, so the dot starts at the
            // padded edge.
            CellPainter::drawOnlineDot(painter, QPointF(x + kDot / 2, cell.center().y()), kDot, row->online,
                                       c.dark, tips);
            x += kDot + kNameGap;
        }
        drawText(painter, QRectF(x, cell.top(), cell.right() - x, cell.height()), row->name,
                 UiFont::font(13, row->isGroup ? std::optional(QFont::DemiBold) : std::nullopt, scale),
                 c.text, Qt::AlignLeft);
        return;
    }
    case CompareColumns::copies:
        // Copy rows leave the copies cell empty, as the model's display text does.
        if (row->isGroup && painter)
            CellPainter::drawDigits(painter, cell, QString::number(row->copies), alignment,
                                    CellPainter::digitFont(13, std::nullopt, scale), c.text);
        return;
    case CompareColumns::projects:
        if (painter)
            CellPainter::drawDigits(painter, cell, QString::number(row->projects), alignment,
                                    CellPainter::digitFont(13, std::nullopt, scale), c.text);
        return;
    case CompareColumns::size:
        if (painter)
            CellPainter::drawDigits(painter, cell, CompareColumns::sizeText(row->size), alignment,
                                    CellPainter::digitFont(13, std::nullopt, scale), c.text);
        return;
    case CompareColumns::saved:
        // The date follows the column's alignment: a trailing column draws it on the right.
        drawText(painter, cell, CompareColumns::savedText(row->lastSaved),
                 UiFont::font(13, std::nullopt, scale), c.text,
                 trailing(alignment) ? Qt::AlignRight : Qt::AlignLeft);
        return;
    case CompareColumns::details: {
        const QFont font = UiFont::font(12, std::nullopt, scale);
        // The text is elided at the end as well, as a last guard for widths that shownDetails
        // rounds past.
        drawText(painter, cell, shownDetails(*row, QFontMetricsF(font), cell.width()), font, c.secondary,
                 trailing(alignment) ? Qt::AlignRight : Qt::AlignLeft, Qt::ElideRight);
        return;
    }
    case CompareColumns::open: {
        // Groups and copies without a library path get no buttons, and so no hit areas or tips.
        if (row->isGroup || !row->libPath)
            return;
        layoutButtons(painter, cell, alignment,
                      {{QStringLiteral("folder"), tip(Part::folder)},
                       {QStringLiteral("play.rectangle"), tip(Part::finalCut)}},
                      row->online, c, tips, buttons);
        return;
    }
    default:
        return;
    }
}

} // namespace pellimor
