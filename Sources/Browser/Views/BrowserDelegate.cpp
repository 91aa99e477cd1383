/*
 * Paints each cell of the browser table from its row's BNode, choosing what to draw by the
 * column's identifier. One layout routine, drawCell, serves painting, hover tips and hit tests. It
 * runs with a painter to draw, with a TipRegions to record tip areas, or with neither to measure
 * where a library's star and path text land. paint, addTips, starFrame and pathTextRect all go
 * through it, so the geometry they report is the geometry that was drawn. editorEvent uses
 * starFrame to send presses on a library's star to the favourite toggle before the default
 * handling.
 */
#include "Browser/Views/BrowserDelegate.h"

#include "App/AppSettings.h"
#include "App/Appearance.h"
#include "Browser/BrowserCells.h"
#include "Browser/Views/BrowserModel.h"
#include "Catalogue/Store/Catalog.h"
#include "Widgets/CellPainter.h"
#include "Widgets/DarkLook.h"
#include "Widgets/FavoriteStar.h"
#include "Widgets/Icons.h"
#include "Widgets/NamedColor.h"
#include "Widgets/TipRegions.h"
#include "Widgets/ToneColor.h"
#include "Widgets/UiFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace pellimor {

namespace {

constexpr qreal kIconSide = 16;
constexpr qreal kIconGap = 4; // after the star and after the symbol
constexpr qreal kDotSide = 6;
constexpr qreal kDotGap = 6;
constexpr qreal kReasonGap = 6;
constexpr qreal kPillGap = 4;
constexpr qreal kPillOpacity = 0.22;
constexpr double kDimmed = 0.45;

// Maps each RowTint hue to the named colour of the same name for the light or dark look; a value
// outside the enum falls through the switch to blue.
QColor hueColor(RowTint::Hue hue, bool dark) {
    switch (hue) {
    case RowTint::Hue::blue:
        return namedColor(NamedColor::blue, dark);
    case RowTint::Hue::teal:
        return namedColor(NamedColor::teal, dark);
    case RowTint::Hue::purple:
        return namedColor(NamedColor::purple, dark);
    case RowTint::Hue::green:
        return namedColor(NamedColor::green, dark);
    case RowTint::Hue::orange:
        return namedColor(NamedColor::orange, dark);
    case RowTint::Hue::indigo:
        return namedColor(NamedColor::indigo, dark);
    }
    return namedColor(NamedColor::blue, dark);
}

// Where content `width` wide starts in `area`: at its leading edge, or against its trailing one.
qreal startOf(const QRectF& area, qreal width, bool trailing) {
    return trailing ? std::max(area.left(), area.right() - width) : area.left();
}

// When measuring or collecting tips there is no painter, and the ratio is 1.0.
qreal devicePixelRatio(const QPainter* painter) {
    return painter && painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
}

// One line of text in `area`, shortened as `elide` says, where the alignment puts it; answers
// the area the text takes.
QRectF placeText(QPainter* painter, const QRectF& area, const QString& text, const QFont& font,
                 const QColor& color, bool trailing, Qt::TextElideMode elide) {
    // Empty text yields an empty rectangle, so callers that record the result get nothing.
    if (text.isEmpty())
        return {};
    const QFontMetricsF metrics(font);
    // A negative area width is clamped to 0 before eliding.
    const QString shown = metrics.elidedText(text, elide, std::max<qreal>(area.width(), 0));
    // The advance is capped at the area's width, so the returned rectangle never reaches past the
    // area.
    const qreal width = std::min(metrics.horizontalAdvance(shown), area.width());
    const QRectF placed(startOf(area, width, trailing), area.center().y() - metrics.height() / 2, width,
                        metrics.height());
    // Without a painter only the geometry is worked out.
    if (painter) {
        painter->save();
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(placed, int(Qt::AlignLeft | Qt::AlignVCenter), shown);
        painter->restore();
    }
    return placed;
}

} // namespace

BrowserDelegate::BrowserDelegate(Catalog& catalog, const BrowserModel& model, QObject* parent)
    : TipLayoutDelegate(parent), m_catalog(catalog), m_model(model) {}

void BrowserDelegate::setContext(Context context) {
    m_context = std::move(context);
}

void BrowserDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // Indexes with no node get the standard delegate's painting.
    if (!m_model.node(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    drawCell(painter, option, index, nullptr);
}

BrowserDelegate::Placed BrowserDelegate::drawCell(QPainter* painter, const QStyleOptionViewItem& given,
                                                  const QModelIndex& index, TipRegions* tips) const {
    Placed placed;
    const BNode* node = m_model.node(index);
    if (!node)
        return placed;
    // The given option is copied so initStyleOption can fill it without touching the caller's.
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    const QString column = m_model.columnId(index.column());
    const bool dark = DarkLook::isDark(option.palette);
    const double scale = UiFont::scale();
    const bool trailing = m_model.alignment(index.column()) & Qt::AlignRight;
    const QRectF cell = option.rect;
    // Inset by kPadding on both sides; the name column lays out in its own indented rectangle
    // instead.
    const QRectF area = cell.adjusted(kPadding, 0, -kPadding, 0);

    // Background first, then the drive tint over it, then a clip to the cell so no content spills
    // into neighbours; this save pairs with the restore at the end.
    if (painter) {
        painter->save();
        CellPainter::drawBackground(painter, option);
        if (const std::optional<QColor> color = tint(index, dark))
            painter->fillRect(cell, *color);
        painter->setClipRect(cell, Qt::IntersectClip);
    }
    // Opacity only matters while painting; it never changes the measured geometry.
    const auto dimmed = [&](double opacity) {
        if (painter)
            painter->setOpacity(opacity);
    };

    if (column == QLatin1StringView("name")) {
        // The row's depth, and its triangle, come first, at the leading edge whatever the
        // alignment.
        const BrowserRows::Row* row = m_model.row(index);
        const int level = row ? row->level : 0;
        // The triangle is drawn only when painting a row that can open; the name's indent leaves
        // room for it either way.
        if (painter && row && row->disclosable) {
            QStyleOption branch;
            if (option.widget)
                branch.initFrom(option.widget);
            branch.rect = disclosureRect(cell.toRect(), level);
            branch.palette = option.palette;
            // State_Children is always set, State_Open follows the row, and the enabled and
            // selected bits come from the cell so the style colours the triangle as it colours the
            // cell.
            branch.state = QStyle::State_Children | (row->open ? QStyle::State_Open : QStyle::State_None) |
                           (option.state & (QStyle::State_Enabled | QStyle::State_Selected));
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, widget);
        }
        // Matches disclosureRect: at level 1 the triangle occupies 16..32 from the cell's left,
        // and the name group starts at 32.
        const QRectF indented = cell.adjusted(kIndentation * (level + 1), 0, -kPadding, 0);
        dimmed(BrowserCells::opacity(*node));
        const bool library = node->kind == BNode::Kind::library;
        const QFont font = UiFont::font(13, library ? std::optional(QFont::DemiBold) : std::nullopt, scale);
        const QList<Pill> pills =
            CellPainter::tonedPills(BrowserCells::reasonPills(*node), dark, option, kPillOpacity);
        const qreal pillRow = CellPainter::pillsWidth(pills, kReasonGap, scale);
        // Example: a library that is a container needs 20 for the star, 20 for the symbol and 12
        // for the dot, so 52 before its name.
        const qreal fixed = (library ? kIconSide + kIconGap : 0) + kIconSide + kIconGap +
                            (BrowserCells::isContainer(*node) ? kDotSide + kDotGap : 0);
        const qreal nameWidth = QFontMetricsF(font).horizontalAdvance(node->name);
        const qreal pillsRoom = pills.isEmpty() ? 0 : kReasonGap + pillRow;
        const qreal total = fixed + nameWidth + pillsRoom;
        // The whole group (icons, name, pills) is placed as one block, so trailing alignment moves
        // all of it together.
        qreal x = startOf(indented, total, trailing);
        const qreal middle = cell.center().y();
        if (library) {
            placed.star = QRectF(x, middle - kIconSide / 2, kIconSide, kIconSide);
            // Called even without a painter so tips are recorded; the rectangle is kept for
            // starFrame and editorEvent.
            CellPainter::drawStar(painter, placed.star, m_catalog.isFavorite(node->id), dark, tips);
            x += kIconSide + kIconGap;
        }
        if (painter) {
            const QColor color =
                library ? namedColor(NamedColor::accent, dark) : toneColor(Tone::secondary, dark, option);
            const QPixmap icon =
                Icons::tinted(BrowserCells::symbol(*node), QSize(int(kIconSide), int(kIconSide)), color,
                              devicePixelRatio(painter));
            painter->drawPixmap(QRectF(x, middle - kIconSide / 2, kIconSide, kIconSide), icon,
                                QRectF(QPointF(0, 0), icon.size()));
        }
        // x advances whether or not anything was painted, so measuring runs place later parts
        // exactly where painting does.
        x += kIconSide + kIconGap;
        if (BrowserCells::isContainer(*node)) {
            CellPainter::drawOnlineDot(painter, QPointF(x + kDotSide / 2, middle), kDotSide, node->online,
                                       dark, tips);
            x += kDotSide + kDotGap;
        }
        // The name comes first: in a narrow column the pills after it are cut off, never the
        // name for them (the accessible text still reads them).
        const qreal shownName = std::max<qreal>(std::min(nameWidth, indented.right() - x), 0);
        const QRectF nameArea(x, cell.top(), shownName, cell.height());
        if (painter) {
            // A "more" row gets no search emphasis and is drawn in the secondary tone.
            const bool more = node->kind == BNode::Kind::more;
            CellPainter::drawHighlighted(
                painter, nameArea, node->name,
                more ? QList<TextSpan>() : m_context.query.highlight(node->name), font,
                toneColor(more ? Tone::secondary : Tone::primary, dark, option), dark);
        }
        x += shownName;
        // The pills start one gap after the shown name; while painting, the cell clip cuts off
        // whatever does not fit.
        if (!pills.isEmpty())
            CellPainter::drawPills(painter, QRectF(x + kReasonGap, cell.top(), pillRow, cell.height()), pills,
                                   kReasonGap, scale, tips);
    } else if (column == QLatin1StringView("fcp")) {
        const VersionCell version = BrowserCells::version(*node);
        const QFont font = CellPainter::digitFont(13, std::nullopt, scale);
        const QRectF text = placeText(painter, area, version.text, font,
                                      toneColor(version.tone, dark, option), trailing, Qt::ElideRight);
        // A version tip is recorded over the placed text only when the version has one.
        if (tips && !version.tip.isEmpty())
            tips->add(text, version.tip);
    } else if (column == QLatin1StringView("details")) {
        dimmed(BrowserCells::opacity(*node));
        const QRectF text = placeText(painter, area, node->details, UiFont::font(12, std::nullopt, scale),
                                      toneColor(Tone::secondary, dark, option), trailing, Qt::ElideMiddle);
        // Only library rows record their path text, which pathTextRect reads back.
        if (node->kind == BNode::Kind::library)
            placed.pathText = text;
    } else if (column == QLatin1StringView("modified")) {
        dimmed(BrowserCells::opacity(*node));
        placeText(painter, area, BrowserCells::dateText(*node), UiFont::font(13, std::nullopt, scale),
                  toneColor(Tone::primary, dark, option), trailing, Qt::ElideRight);
    } else if (column == QLatin1StringView("bar")) {
        // Only containers get a size bar; other rows leave this cell blank.
        if (BrowserCells::isContainer(*node))
            CellPainter::drawSizeBar(painter, CellPainter::sizeBarCellRect(area), BrowserCells::bar(*node),
                                     dark, tips);
    } else if (column == QLatin1StringView("missingFiles") || column == QLatin1StringView("missingPlugins") ||
               column == QLatin1StringView("alerts")) {
        // The column's identifier chooses which of the three pill sets fills the cell.
        const QList<TonePill> cells =
            column == QLatin1StringView("missingFiles")     ? BrowserCells::missingFilesPills(*node)
            : column == QLatin1StringView("missingPlugins") ? BrowserCells::pluginPills(*node)
                                                            : BrowserCells::alertPills(*node);
        CellPainter::drawPillCell(painter, area, CellPainter::tonedPills(cells, dark, option, kPillOpacity),
                                  kPillGap, scale, trailing, tips);
    } else {
        // The byte columns.
        QString text;
        // A column identifier that none of the branches below matches keeps empty text, so
        // placeText draws nothing for it.
        Tone tone = Tone::primary;
        if (column == QLatin1StringView("size")) {
            text = BrowserCells::sizeText(*node);
        } else if (column == QLatin1StringView("optimized")) {
            text = BrowserCells::bytesText(*node, node->optimized);
            tone = Tone::teal;
        } else if (column == QLatin1StringView("proxy")) {
            text = BrowserCells::bytesText(*node, node->proxy);
            tone = Tone::purple;
        } else if (column == QLatin1StringView("render")) {
            text = BrowserCells::bytesText(*node, node->render);
            tone = Tone::orange;
        } else if (column == QLatin1StringView("reclaimable")) {
            text = BrowserCells::reclaimText(*node);
            tone = Tone::secondary;
        }
        placeText(painter, area, text, CellPainter::digitFont(13, std::nullopt, scale),
                  toneColor(tone, dark, option), trailing, Qt::ElideRight);
    }

    if (painter)
        painter->restore();
    return placed;
}

int BrowserDelegate::rowHeight() {
    // The taller of the settings' minimum list row height and the 13-point font's height plus 6.
    return std::max(Appearance::listRowMinimumHeight(AppSettings::comfortable()),
                    int(QFontMetricsF(UiFont::font(13)).height()) + 6);
}

QSize BrowserDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetricsF metrics(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    // A name is indented by its row's depth after the room for a triangle.
    const BrowserRows::Row* row = m_model.row(index);
    // The indent matches drawCell's name layout; a level-0 name still gets 16 for the triangle's
    // room.
    const qreal indent = row && m_model.columnId(index.column()) == QLatin1StringView("name")
                             ? kIndentation * (row->level + 1)
                             : 0;
    // The width uses option.font's advance, not the font drawCell paints with; the height is
    // always rowHeight.
    return {int(std::ceil(metrics.horizontalAdvance(text) + 2 * kPadding + indent)), rowHeight()};
}

void BrowserDelegate::addTips(const QStyleOptionViewItem& option, const QModelIndex& index,
                              TipRegions& tips) const {
    // Only cells with a node record tips, and nothing is painted.
    if (m_model.node(index))
        drawCell(nullptr, option, index, &tips);
}

std::optional<QColor> BrowserDelegate::tint(const QModelIndex& index, bool dark) const {
    const BrowserRows::Row* row = m_model.row(index);
    // No tint without a row, or without a tint function (the libraries are not grouped by drive).
    if (!row || !m_context.tint)
        return std::nullopt;
    const std::optional<RowTint> tint = m_context.tint(*row, dark);
    if (!tint)
        return std::nullopt;
    QColor color = hueColor(tint->hue, dark);
    // The hue's colour takes the tint's opacity as its alpha, so the background shows through.
    color.setAlphaF(float(tint->opacity));
    return color;
}

QRect BrowserDelegate::disclosureRect(const QRect& cell, int level) {
    // Example: for a cell whose left edge is 0, level 2 gives a 16-wide rectangle at x 32,
    // spanning the cell's full height.
    return QRect(cell.left() + int(kIndentation) * level, cell.top(), int(kIndentation), cell.height());
}

QRectF BrowserDelegate::pathTextRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (m_model.columnId(index.column()) != QLatin1StringView("details"))
        return {};
    // A measuring run with no painter and no tips; only library rows set pathText.
    return drawCell(nullptr, option, index, nullptr).pathText;
}

QRectF BrowserDelegate::starFrame(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (m_model.columnId(index.column()) != QLatin1StringView("name"))
        return {};
    // Measured the same way; only library rows set the star's rectangle.
    return drawCell(nullptr, option, index, nullptr).star;
}

bool BrowserDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    const BNode* node = m_model.node(index);
    // Only library rows have a star; a press that FavoriteStar handles is consumed, and everything
    // else goes to the default handling.
    if (node && node->kind == BNode::Kind::library) {
        const QRectF star = starFrame(option, index);
        if (!star.isEmpty() && FavoriteStar::handleCellEvent(m_catalog, node->id, star, event))
            return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace pellimor
