/*
 * Lays out each cell of the Plug-ins table from the model's node for its index, picking the
 * drawing by column. One pass serves both drawing and gathering: tips and buttons may be null, and
 * the name and number columns check for a painter before drawing. Sizes of symbols and fonts
 * follow UiFont::scale(), while the gaps and the dot below stay in logical pixels.
 */
#include "Plugins/Views/PluginsDelegate.h"

#include "Plugins/PluginColumns.h"
#include "Plugins/StatusIcon.h"
#include "Plugins/Views/PluginsModel.h"
#include "Widgets/CellPainter.h"
#include "Widgets/RowColors.h"
#include "Widgets/TipRegions.h"
#include "Widgets/ToneColor.h"
#include "Widgets/UiFont.h"

#include <QPainter>
#include <cmath>

namespace pellimor {

namespace {

// Logical pixels; they do not scale with "Larger Text", the fonts and icons do.
constexpr qreal kStatusGap = 5; // the status symbol from its label
constexpr qreal kNameGap = 6;   // the online dot from the library's name
constexpr qreal kDot = 6;       // the online dot
constexpr qreal kStatusIcon = 13;

using CellPainter::drawIcon;
using CellPainter::drawText;

} // namespace

PluginsDelegate::PluginsDelegate(const PluginsModel& model, QObject* parent)
    : CellLayoutDelegate(PluginColumns::open, parent), m_model(model) {}

void PluginsDelegate::layout(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                             TipRegions* tips, QList<CellButton>* buttons) const {
    const PNode* row = m_model.node(index);
    // An index the model has no node for draws nothing and adds no tip or button.
    if (!row)
        return;
    const RowColors c = RowColors::of(option);
    const double scale = UiFont::scale();
    // Every column works inside the cell less padX on both sides.
    const QRectF cell = QRectF(option.rect).adjusted(padX, 0, -padX, 0);
    const Qt::Alignment alignment = m_model.alignment(index.column());
    // Kind and details follow the column's alignment, folded to one side: trailing alignments draw
    // at the right, all others at the left.
    const Qt::Alignment horizontal = trailing(alignment) ? Qt::AlignRight : Qt::AlignLeft;

    switch (index.column()) {
    case PluginColumns::status: {
        const StatusIcon icon = statusIcon(row->status);
        // The symbol's side is rounded to whole pixels: 13 at a scale of 1.25 gives 16.25, drawn
        // at 16.
        const qreal side = std::round(kStatusIcon * scale);
        // The symbol is centred vertically in the cell and starts at its left edge.
        const QRectF box(cell.left(), cell.center().y() - side / 2, side, side);
        drawIcon(painter, icon.symbol, box, toneColor(icon.tone, c.dark));
        if (tips)
            tips->add(box, icon.help);
        // The label starts kStatusGap logical pixels past the symbol and takes the rest of the
        // cell.
        const qreal x = box.right() + kStatusGap;
        // On the selection's colour, red or orange would hardly read: the label takes the
        // text's there, and the symbol keeps its colour.
        drawText(painter, QRectF(x, cell.top(), cell.right() - x, cell.height()),
                 PluginColumns::statusLabel(row->status), UiFont::font(12, std::nullopt, scale),
                 c.selected ? c.text : toneColor(statusTone(row->status), c.dark), Qt::AlignLeft);
        return;
    }
    case PluginColumns::name: {
        qreal x = cell.left();
        // Only library rows carry the online dot; the name then starts kDot + kNameGap = 12
        // logical pixels further right.
        if (!row->isPack) {
            CellPainter::drawOnlineDot(painter, QPointF(x + kDot / 2, cell.center().y()), kDot, row->online,
                                       c.dark, tips);
            x += kDot + kNameGap;
        }
        if (painter)
            CellPainter::drawHighlighted(
                painter, QRectF(x, cell.top(), cell.right() - x, cell.height()), row->name,
                m_model.query().highlight(row->name),
                UiFont::font(13, row->isPack ? std::optional(QFont::DemiBold) : std::nullopt, scale), c.text,
                c.dark);
        return;
    }
    case PluginColumns::kind:
        drawText(painter, cell, row->kind, UiFont::font(12, std::nullopt, scale), c.secondary, horizontal);
        return;
    case PluginColumns::libraries:
    case PluginColumns::projects:
    case PluginColumns::uses: {
        // A library row leaves its libraries cell blank, as displayText does.
        if (!painter || (index.column() == PluginColumns::libraries && !row->isPack))
            return;
        const qint64 value = index.column() == PluginColumns::libraries  ? row->libraries
                             : index.column() == PluginColumns::projects ? row->projects
                                                                         : row->uses;
        CellPainter::drawDigits(painter, cell, QString::number(value), alignment,
                                CellPainter::digitFont(13, std::nullopt, scale), c.text);
        return;
    }
    case PluginColumns::details:
        drawText(painter, cell, row->details, UiFont::font(12, std::nullopt, scale), c.secondary, horizontal);
        return;
    case PluginColumns::open: {
        // Pack rows, and library rows without a path, get no buttons.
        if (row->isPack || !row->libPath)
            return;
        // The two buttons are listed folder first, then Final Cut, the same order as the Part
        // enum.
        layoutButtons(painter, cell, alignment,
                      {{PluginColumns::folderSymbol(), PluginColumns::folderTip()},
                       {PluginColumns::finalCutSymbol(), PluginColumns::finalCutTip()}},
                      row->online, c, tips, buttons);
        return;
    }
    // Columns not handled above draw nothing.
    default:
        return;
    }
}

} // namespace pellimor
