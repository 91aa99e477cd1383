#pragma once

#include "App/ColumnDecl.h"
#include "App/ColumnWidths.h"
#include "Plugins/PNode.h"
#include "Plugins/PluginSort.h"
#include "Plugins/StatusIcon.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The Plug-ins table's eight columns, the texts its cells show and how wide their content is.
// Plain functions; safe from any thread (the measurer decides where measuring may run).
namespace pellimor::PluginColumns {

enum Column { status, name, kind, libraries, projects, uses, details, open, count };

using Def = ColumnDecl<PluginSort::Field>;

// In declared order; a column's position is its Column value.
const QList<Def>& defs();
// The identifiers in declared order.
QStringList declared();
// The table's name for its stored layout.
QString tableName();

// The "Status" cell's label: "OK", "Not installed", "Unverified", "Incomplete" (drawn in
// statusTone).
QString statusLabel(PluginStatus status);

// The "Open" column's two buttons: their symbols and tips.
QString folderSymbol();
QString folderTip();
QString finalCutSymbol();
QString finalCutTip();

// The texts the widths are measured from: of each column's texts, only the few ColumnWidths
// renders (the longest), so the texts of a tree of any size are a handful. Picking them walks
// every row and measures nothing: it runs anywhere, the tree's builder on a worker included.
struct Texts {
    QList<PluginStatus> statuses; // every status shown, once each, in the order met
    QStringList packNames;
    QStringList libraryNames;
    QStringList kinds;     // pack rows', then library rows'
    QStringList libraries; // pack rows' only
    QStringList projects;  // pack rows', then library rows'
    QStringList uses;      // pack rows', then library rows'
    QStringList details;   // pack rows', then library rows'
    bool operator==(const Texts&) const = default;
};
// The texts of a tree: its pack rows and all their library rows.
Texts texts(const QList<PNode>& packRows);
// The texts of library rows alone (one pack's kids): what texts(packRows, kids) joins.
Texts kidTexts(const QList<PNode>& libraryRows);
// The texts of a tree whose pack rows are `packRows` and whose library rows have, pack by pack
// in the same order, the texts `kids` (kidTexts of each pack's kids): the same as texts() of
// that tree, without walking its library rows again.
Texts texts(const QList<PNode>& packRows, const QList<const Texts*>& kids);

// The widest content of each column by title, for ColumnAutoFit, given the pack rows (their
// kids are the library rows): labels at 12 points plus 24 for the symbol, pack names at 13
// semibold, library names at 13 plus 12 for the dot, numbers at 13 plus 2, kinds and details
// at 12 (no entry when all are empty); "Open" is its two buttons
// (ColumnWidths::buttons).
QHash<QString, double> widths(const QList<PNode>& packRows, const ColumnWidths& measure);
// The same from the texts picked beforehand (texts()).
QHash<QString, double> widths(const Texts& texts, const ColumnWidths& measure);

} // namespace pellimor::PluginColumns
