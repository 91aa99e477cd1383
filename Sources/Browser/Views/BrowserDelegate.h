#pragma once

#include "Browser/BNode.h"
#include "Browser/BrowserRows.h"
#include "Browser/RowTint.h"
#include "Browser/SearchQuery.h"
#include "Widgets/TipLayoutDelegate.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

namespace pellimor {

class BrowserModel;
class Catalog;
class TipRegions;

// Paints every cell of the library browser's table with the shared cell painter, from the
// row's BNode (BrowserCells says what each cell holds): the name indented by the row's depth
// after its disclosure triangle, with its star, symbol, online dot, emphasised search terms
// and "matched: " pills; the version in its colour; the path;
// dates, byte counts and the size bar; the pills of missing files, plug-ins and alerts. Each
// column aligns as the model says (BrowserColumns::fillAlignment); while the libraries are
// grouped by drive every cell is laid on its row's drive tint.
//
// The same layout answers hover tips (TipLayoutDelegate) over a row's cells, presses on a
// library's star (which toggle the favourite) and where a library's path text lies (for the
// path card).
//
// Main thread only; the catalogue and the model must outlive it.
class BrowserDelegate final : public TipLayoutDelegate {
    Q_OBJECT
public:
    // Padding at the left and right of every cell's content.
    static constexpr qreal kPadding = 4;

    struct Context {
        SearchQuery query; // its terms are emphasised in names
        // The tint of a row's cells while grouped by drive; empty when not grouped.
        std::function<std::optional<RowTint>(const BrowserRows::Row& row, bool dark)> tint;
    };

    BrowserDelegate(Catalog& catalog, const BrowserModel& model, QObject* parent = nullptr);

    void setContext(Context context);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the path text of a library row's "Path" cell lies in `option.rect`; empty for any
    // other cell.
    QRectF pathTextRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The drive tint of the row of `index` while grouped by drive; none otherwise. The table
    // lays it under the disclosure triangles too, so the whole row carries it.
    std::optional<QColor> tint(const QModelIndex& index, bool dark) const;

    // Where a library row's star lies in its "Name" cell; empty for any other cell.
    QRectF starFrame(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Each level of depth indents a row's name by this much; a library's name by one step, after
    // the room for its triangle.
    static constexpr qreal kIndentation = 16;
    // The height of every row, at the text size in force.
    static int rowHeight();
    // Where the triangle of a row `level` deep lies in its "Name" cell `cell`.
    static QRect disclosureRect(const QRect& cell, int level);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // The parts of a row's cell; a cell of no row (the view's empty space) has none.
    void addTips(const QStyleOptionViewItem& option, const QModelIndex& index,
                 TipRegions& tips) const override;

private:
    // Lays out one cell: paints it when `painter` is set, records its tips when `tips` is set.
    // Answers where the star and the path text went.
    struct Placed {
        QRectF star;
        QRectF pathText;
    };
    Placed drawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    TipRegions* tips) const;

    Catalog& m_catalog;
    const BrowserModel& m_model;
    Context m_context;
};

} // namespace pellimor
