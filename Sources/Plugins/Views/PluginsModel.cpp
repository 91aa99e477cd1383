/*
 * Holds the Plug-ins tree for the view and takes each new PluginTreeBuild::Result in through
 * apply(), which does a full reset, per-pack updates or nothing, as the result's step says. Next
 * to the rows it keeps a RowIndex of pack ids, replaced together with the rows, so indexOf() can
 * turn an id back into a model index. data() answers display text, alignment, tips and accessible
 * text per column. A new search query only marks every displayed text changed.
 */
#include "Plugins/Views/PluginsModel.h"

#include "Plugins/PluginColumns.h"
#include "Plugins/StatusIcon.h"

#include <QHash>
#include <memory>
#include <utility>

namespace pellimor {

namespace {

// The plain text of a cell, used for display and as the accessible text's fallback; library rows
// leave the libraries column empty, as the delegate does.
QString displayText(const PNode& row, int column) {
    switch (column) {
    case PluginColumns::status:
        return PluginColumns::statusLabel(row.status);
    case PluginColumns::name:
        return row.name;
    case PluginColumns::kind:
        return row.kind;
    case PluginColumns::libraries:
        return row.isPack ? QString::number(row.libraries) : QString();
    case PluginColumns::projects:
        return QString::number(row.projects);
    case PluginColumns::uses:
        return QString::number(row.uses);
    case PluginColumns::details:
        return row.details;
    default:
        return {};
    }
}

} // namespace

PluginsModel::PluginsModel(QObject* parent) : TwoLevelRows(columnsOf(PluginColumns::defs()), parent) {}

void PluginsModel::setQuery(const SearchQuery& query) {
    // An equal query changes nothing; any other marks every cell's display text changed, since the
    // highlighted terms come from it.
    if (query == m_query)
        return;
    m_query = query;
    allChanged({Qt::DisplayRole});
}

// Indexes only the pack rows, each id mapping to its position (three packs give 0, 1, 2); library
// rows are looked for through their pack when asked for.
void PluginsModel::rowsReplaced() {
    const QList<PNode>& shown = rows();
    PluginTreeBuild::RowIndex index;
    // With a pack id twice, QHash::insert keeps the later row.
    for (qsizetype top = 0; top < shown.size(); ++top)
        index.top.insert(shown[top].id, int(top));
    m_index = std::move(index);
}

// Empties the model under one reset and gives the caller the rows it held; the index is cleared
// with them, so indexOf() finds nothing until rows come back.
QList<PNode> PluginsModel::takeRows() {
    beginResetModel();
    QList<PNode> taken = std::exchange(rowsToChange(), {});
    m_index = {};
    endResetModel();
    return taken;
}

QList<PNode> PluginsModel::apply(const PluginTreeBuild::Result& built) {
    using PluginTreeBuild::Step;
    QList<PNode>& shown = rowsToChange();
    // A copy of the rows shown before any change, returned to the caller whatever the step.
    QList<PNode> before = shown;
    switch (built.step) {
    case Step::none:
        break;
    case Step::reset:
        beginResetModel();
        // Rows and index are swapped together inside the reset, so the view never sees one without
        // the other.
        shown = built.rows;
        m_index = built.index;
        endResetModel();
        return before;
    case Step::ranges:
        for (const PluginTreeBuild::Change& change : built.changes) {
            const int top = change.top;
            const PNode& now = built.rows[top];
            // Same library rows: the pack row is replaced in place and only its cells are
            // announced.
            if (!change.kids) {
                shown[top] = now;
                rowChanged(top);
                continue;
            }
            // Other library rows: out, then in, so the rest of the table keeps its place.
            const QModelIndex parent = index(top, 0);
            // A pack that had no library rows skips the removal; three old rows remove rows 0 to
            // 2.
            if (change.oldKids > 0) {
                beginRemoveRows(parent, 0, change.oldKids - 1);
                shown[top].kids.clear();
                endRemoveRows();
            }
            // Five new library rows are inserted as rows 0 to 4; with none, the pack row is
            // replaced without an insertion.
            if (!now.kids.isEmpty()) {
                beginInsertRows(parent, 0, int(now.kids.size()) - 1);
                shown[top] = now;
                endInsertRows();
            } else {
                shown[top] = now;
            }
            // The pack row's own cells, from the first column to the last, are announced changed
            // too.
            const int last = columnCount() - 1;
            Q_EMIT dataChanged(parent, index(top, last));
        }
        break;
    }
    // The same rows as those just put in place, sharing the builder's copy.
    shown = built.rows;
    // The index comes from the result on every step but reset's early return, so indexOf() always
    // matches the rows just set.
    m_index = built.index;
    return before;
}

QModelIndex PluginsModel::indexOf(const QString& id, int column) const {
    // find() gives the pack row and, within it, the library row, or -1 there for a pack itself.
    const std::optional<std::pair<int, int>> found = m_index.find(id, rows());
    if (!found)
        return {};
    // A negative library row means the id names a pack row.
    if (found->second < 0)
        return index(found->first, column);
    return kidIndex(found->first, found->second, column);
}

QVariant PluginsModel::data(const QModelIndex& index, int role) const {
    const PNode* row = node(index);
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*row, column);
    case Qt::TextAlignmentRole:
        return int(alignment(column));
    // Tips exist only for the status symbol's meaning and for non-empty details.
    case Qt::ToolTipRole:
        if (column == PluginColumns::status)
            return statusIcon(row->status).help;
        return column == PluginColumns::details && !row->details.isEmpty() ? QVariant(row->details)
                                                                           : QVariant();
    case Qt::AccessibleTextRole:
        // The status reads as its label, then its meaning, as in "label: help".
        if (column == PluginColumns::status)
            return QString(PluginColumns::statusLabel(row->status) + QStringLiteral(": ") +
                           statusIcon(row->status).help);
        if (column == PluginColumns::name && !row->isPack)
            return nameWithDrive(row->name, row->online);
        if (column == PluginColumns::open && !row->isPack)
            return buttonsWithDrive(
                QString(PluginColumns::folderTip() + QStringLiteral("; ") + PluginColumns::finalCutTip()),
                row->online);
        // Other cells read as they are displayed.
        return displayText(*row, column);
    default:
        return {};
    }
}

} // namespace pellimor
