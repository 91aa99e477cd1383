/*
 * Lays out each cell of the main tables in one routine, drawCell, which paint, tips, addTips and
 * starFrame all share. With a painter it draws, with a TipRegions it records hover regions, and it
 * always answers where a favourite star went. Indices the model has no row for fall back to the
 * base delegate's painting. editorEvent asks starFrame for the star's rectangle, so a press is
 * tested against the same place the star was drawn, and hands it to FavoriteStar to toggle the
 * favourite in the catalogue.
 */
#include "Tables/Views/MainTableDelegate.h"

#include "App/AppSettings.h"
#include "App/Appearance.h"
#include "Catalogue/Store/Catalog.h"
#include "Tables/Views/RowTableModel.h"
#include "Widgets/CellPainter.h"
#include "Widgets/DarkLook.h"
#include "Widgets/FavoriteStar.h"
#include "Widgets/TipRegions.h"
#include "Widgets/ToneColor.h"
#include "Widgets/UiFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace pellimor {

namespace {

using Kind = TableCell::Kind;

// Content `width` wide in `area`: from its leading edge, or against its trailing one.
QRectF placed(const QRectF& area, qreal width, bool trailing) {
    // Clamping keeps the content inside `area`: an area 100 wide starting at 10, given 150 and
    // trailing, gets width 100 and starts at 110 - 100 = 10, the same as leading.
    width = std::min(width, area.width());
    return {trailing ? area.right() - width : area.left(), area.top(), width, area.height()};
}

} // namespace

MainTableDelegate::MainTableDelegate(Catalog& catalog, const RowTableModel& model, QObject* parent)
    : TipLayoutDelegate(parent), m_catalog(catalog), m_model(model) {}

int MainTableDelegate::rowHeight() {
    // The tallest of three needs, so neither the text nor the star is cut: e.g. a text height of
    // 16.2 rounds up to 17 and asks for 23, unless the appearance's minimum or the star side plus
    // 4 is larger.
    const int text = int(std::ceil(QFontMetricsF(UiFont::font(kTextPoints)).height()));
    return std::max({Appearance::listRowMinimumHeight(AppSettings::comfortable()), text + 6,
                     int(CellPainter::starSide) + 4});
}

void MainTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // drawCell would draw nothing at all for a cell of no row, not even its background.
    if (!m_model.row(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    drawCell(painter, option, index, nullptr);
}

QRectF MainTableDelegate::drawCell(QPainter* painter, const QStyleOptionViewItem& given,
                                   const QModelIndex& index, TipRegions* tips) const {
    // Stays empty unless a name cell with a star is laid out; callers read empty as "no star
    // here".
    QRectF star;
    const std::optional<TableCell> cell = m_model.cell(index);
    const RowTableModel::Row* row = m_model.row(index);
    if (!cell || !row)
        return star;
    // A copy, because initStyleOption fills it from the index's data and `given` is const.
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    const TableColumn& column = m_model.columns().at(index.column());
    const bool dark = DarkLook::isDark(option.palette);
    const double scale = UiFont::scale();
    const bool trailing = column.trailingEdge();
    const QRectF rect = option.rect;
    const QRectF area = rect.adjusted(kPadding, 0, -kPadding, 0);
    const QColor text = toneColor(Tone::primary, dark, option);

    // In layout-only passes (tips, starFrame) the painter is null and nothing is saved; the same
    // layout calls below still run with it, so tips and star match what paint draws.
    if (painter) {
        painter->save();
        CellPainter::drawBackground(painter, option);
        // Keeps every part drawn below within the cell; the save here is paired with the restore
        // at the end.
        painter->setClipRect(rect, Qt::IntersectClip);
    }

    const QFont font = UiFont::font(kTextPoints, std::nullopt, scale);
    const auto digits = [&](const QString& shown, const QColor& color) {
        CellPainter::drawDigits(painter, area, shown, trailing ? Qt::AlignRight : Qt::AlignLeft,
                                CellPainter::digitFont(kTextPoints, std::nullopt, scale), color);
    };
    const auto line = [&](const QString& shown, bool highlight) {
        const qreal width = QFontMetricsF(font).horizontalAdvance(shown);
        CellPainter::drawHighlighted(painter, placed(area, width, trailing), shown,
                                     highlight ? m_query.highlight(shown) : QList<TextSpan>(), font, text,
                                     dark);
    };

    switch (cell->kind) {
    case Kind::name: {
        // Laid out left to right: the star (if the cell has one), the online dot, the name, then
        // the badges, each advancing `x`.
        const qreal middle = rect.center().y();
        qreal x = area.left();
        if (cell->star) {
            star =
                QRectF(x, middle - CellPainter::starSide / 2, CellPainter::starSide, CellPainter::starSide);
            CellPainter::drawStar(painter, star, m_catalog.isFavorite(row->id), dark, tips);
            x += CellPainter::starSide + kGap;
        }
        CellPainter::drawOnlineDot(painter, QPointF(x + kDotSide / 2, middle), kDotSide, row->online, dark,
                                   tips);
        x += kDotSide + kGap;
        // The name comes first: in a narrow column the badges after it give way, never the
        // name for them (the accessible text still reads them). A badge shows whole or not at
        // all: half of one ("newer t") reads as something else.
        const qreal nameWidth = QFontMetricsF(font).horizontalAdvance(cell->text);
        // Zero when the star and dot already reach the right edge, so no negative width is passed
        // on.
        const qreal shownName = std::max<qreal>(std::min(nameWidth, area.right() - x), 0);
        CellPainter::drawHighlighted(painter, QRectF(x, rect.top(), shownName, rect.height()), cell->text,
                                     m_query.highlight(cell->text), font, text, dark);
        x += shownName;
        QList<Pill> badges = CellPainter::tonedPills(cell->pills, dark, option);
        // Badges are dropped from the end until the remaining ones, measured together by
        // pillsWidth, fit after one gap; none are drawn when even the first does not fit.
        while (!badges.isEmpty() && x + kGap + CellPainter::pillsWidth(badges, kGap, scale) > area.right())
            badges.removeLast();
        if (!badges.isEmpty())
            CellPainter::drawPills(
                painter,
                QRectF(x + kGap, rect.top(), CellPainter::pillsWidth(badges, kGap, scale), rect.height()),
                badges, kGap, scale, tips);
        break;
    }
    case Kind::highlighted:
        line(cell->text, true);
        break;
    case Kind::plain:
    case Kind::date:
        line(cell->shown(), false);
        break;
    case Kind::bytes:
    case Kind::count:
    case Kind::duration:
        digits(cell->shown(), text);
        break;
    case Kind::version: {
        digits(cell->text, toneColor(cell->tone, dark, option));
        // The tip covers only the drawn digits, measured with the same digit font and placed
        // against the same edge as drawDigits aligns them.
        if (tips && !cell->tip.isEmpty()) {
            const qreal width = QFontMetricsF(CellPainter::digitFont(kTextPoints, std::nullopt, scale))
                                    .horizontalAdvance(cell->text);
            tips->add(placed(area, width, trailing), cell->tip);
        }
        break;
    }
    case Kind::pills: {
        CellPainter::drawPillCell(painter, area, CellPainter::tonedPills(cell->pills, dark, option), kPillGap,
                                  scale, trailing, tips);
        break;
    }
    }

    if (painter)
        painter->restore();
    return star;
}

// Every row gets the shared rowHeight, so rows stay equal whatever their text.
QSize MainTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // What the cell adds around its text; the content widths come from the width estimates.
    const QString shown = index.data(Qt::DisplayRole).toString();
    return {int(std::ceil(QFontMetricsF(option.font).horizontalAdvance(shown) + 2 * kPadding)), rowHeight()};
}

TipRegions MainTableDelegate::tips(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    TipRegions regions;
    drawCell(nullptr, option, index, &regions);
    return regions;
}

void MainTableDelegate::addTips(const QStyleOptionViewItem& option, const QModelIndex& index,
                                TipRegions& tips) const {
    if (m_model.row(index))
        drawCell(nullptr, option, index, &tips);
}

QRectF MainTableDelegate::starFrame(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::optional<TableCell> cell = m_model.cell(index);
    if (!cell || !cell->star)
        return {};
    // Neither painting nor recording tips: the layout runs only to find the star; the check above
    // skips it for cells without a star.
    return drawCell(nullptr, option, index, nullptr);
}

bool MainTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    const RowTableModel::Row* row = m_model.row(index);
    if (row) {
        const QRectF star = starFrame(option, index);
        // A press the star handles is consumed here; any other event, or any cell without a star,
        // goes to the base delegate.
        if (!star.isEmpty() && FavoriteStar::handleCellEvent(m_catalog, row->id, star, event))
            return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace pellimor
