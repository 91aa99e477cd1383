/*
 * Supplies the Plug-ins table's rows to Qt views, keeping the row list and an id-to-position index
 * in step and choosing the fewest model signals for each change. setRows compares new rows with
 * those shown and either resets or reports every cell changed; apply follows the step of a tree
 * built elsewhere (nothing, a reset, or per-pack ranges); takeRows empties the model. node() turns
 * an index into its PNode, and data(), flags() and idOf() all go through it, so an index that no
 * longer fits the rows yields nothing rather than reading past the list.
 */
#include "Plugins/Views/PluginsModel.h"

#include "Plugins/PluginColumns.h"
#include "Plugins/StatusIcon.h"

namespace pellimor {

namespace {

// Text of one cell by column. The libraries count is shown only on pack rows, so a library row's
// cell there is empty; any column not listed, such as the buttons column, has no text.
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

PluginsModel::PluginsModel(QObject* parent) : TwoLevelModel(columnsOf(PluginColumns::defs()), parent) {}

void PluginsModel::setQuery(const SearchQuery& query) {
    // An equal query changes nothing; otherwise only the display role of every cell is reported
    // changed, as the search affects how names are shown but not the rows themselves.
    if (query == m_query)
        return;
    m_query = query;
    allChanged({Qt::DisplayRole});
}

void PluginsModel::setRows(const QList<PNode>& rows) {
    if (rows == m_rows)
        return;
    // The new index is built while the rows are compared, so a same-shape update costs one pass.
    // The shape matches only if the top counts, each pack's id and kid count, and each kid's id in
    // its place all agree; the short-circuit on sameShape keeps m_rows[top] from being read once
    // the top counts differ. Example: old [A(x, y)], new [A(x)]: kid x matches, but 1 kid against
    // 2 makes it a reset.
    PluginTreeBuild::RowIndex index;
    bool sameShape = rows.size() == m_rows.size();
    for (qsizetype top = 0; top < rows.size(); ++top) {
        index.top.insert(rows[top].id, int(top));
        auto kids = std::make_shared<QHash<QString, int>>();
        for (qsizetype kid = 0; kid < rows[top].kids.size(); ++kid) {
            kids->insert(rows[top].kids[kid].id, int(kid));
            sameShape = sameShape && kid < m_rows[top].kids.size() &&
                        m_rows[top].kids[kid].id == rows[top].kids[kid].id;
        }
        index.kids.append(std::move(kids));
        sameShape =
            sameShape && rows[top].id == m_rows[top].id && rows[top].kids.size() == m_rows[top].kids.size();
    }
    // A reset drops the views' selection and expanded rows, which is why it is kept for real
    // changes of shape.
    if (!sameShape) {
        beginResetModel();
        m_rows = rows;
        m_index = std::move(index);
        endResetModel();
        return;
    }
    m_rows = rows;
    m_index = std::move(index);
    allChanged();
}

QList<PNode> PluginsModel::takeRows() {
    // The reset brackets the clearing so no view keeps an index into the removed rows;
    // std::exchange hands the old list back and leaves m_rows empty.
    beginResetModel();
    QList<PNode> rows = std::exchange(m_rows, {});
    m_index = {};
    endResetModel();
    return rows;
}

QList<PNode> PluginsModel::apply(const PluginTreeBuild::Result& built) {
    using PluginTreeBuild::Step;
    // Kept before any step so the caller gets the replaced rows in every case, including
    // Step::none, where no signal is sent but the builder's rows and index are still installed at
    // the end.
    QList<PNode> before = m_rows;
    switch (built.step) {
    case Step::none:
        break;
    case Step::reset:
        beginResetModel();
        m_rows = built.rows;
        m_index = built.index;
        endResetModel();
        return before;
    case Step::ranges:
        for (const PluginTreeBuild::Change& change : built.changes) {
            const int top = change.top;
            const PNode& now = built.rows[top];
            if (!change.kids) {
                m_rows[top] = now;
                rowChanged(top);
                continue;
            }
            // Other library rows: out, then in, so the rest of the table keeps its place.
            const QModelIndex parent = index(top, 0);
            // oldKids is the count the view last knew. Example: oldKids 3 and 2 new kids: rows 0–2
            // are removed, then rows 0–1 inserted under the same pack.
            if (change.oldKids > 0) {
                beginRemoveRows(parent, 0, change.oldKids - 1);
                m_rows[top].kids.clear();
                endRemoveRows();
            }
            if (!now.kids.isEmpty()) {
                beginInsertRows(parent, 0, int(now.kids.size()) - 1);
                m_rows[top] = now;
                endInsertRows();
            } else {
                m_rows[top] = now;
            }
            // The pack row's own cells are reported too, since counts such as libraries may have
            // changed with its kids.
            const int last = columnCount() - 1;
            Q_EMIT dataChanged(parent, index(top, last));
        }
        break;
    }
    // The same rows as those just put in place, sharing the builder's copy.
    m_rows = built.rows;
    m_index = built.index;
    return before;
}

// Reports the pack row's cells and, when it has kids, all its library rows in a single range.
void PluginsModel::rowChanged(int top) {
    const int last = columnCount() - 1;
    const QModelIndex pack = index(top, 0);
    Q_EMIT dataChanged(pack, index(top, last));
    const int kids = int(m_rows[top].kids.size());
    if (kids > 0)
        Q_EMIT dataChanged(index(0, 0, pack), index(kids - 1, last, pack));
}

const PNode* PluginsModel::node(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const qsizetype top = topOf(index);
    // A negative top means a pack row; the bounds checks turn a stale index into null instead of
    // an out-of-range read.
    if (top < 0)
        return index.row() < m_rows.size() ? &m_rows[index.row()] : nullptr;
    if (top >= m_rows.size() || index.row() >= m_rows[top].kids.size())
        return nullptr;
    return &m_rows[top].kids[index.row()];
}

std::optional<QString> PluginsModel::idOf(const QModelIndex& index) const {
    const PNode* row = node(index);
    return row ? std::optional<QString>(row->id) : std::nullopt;
}

QModelIndex PluginsModel::indexOf(const QString& id, int column) const {
    // The index answers (top, kid), with a negative kid for a pack row; an unknown id gives an
    // invalid index.
    const std::optional<std::pair<int, int>> found = m_index.find(id);
    if (!found)
        return {};
    if (found->second < 0)
        return index(found->first, column);
    return kidIndex(found->first, found->second, column);
}

Qt::ItemFlags PluginsModel::flags(const QModelIndex& index) const {
    // Only indexes that map to a row are enabled and selectable; none are editable.
    if (!node(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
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
    case Qt::ToolTipRole:
        // The status column's tooltip is its icon's help; details get a tooltip only when
        // non-empty; other cells have none.
        if (column == PluginColumns::status)
            return statusIcon(row->status).help;
        return column == PluginColumns::details && !row->details.isEmpty() ? QVariant(row->details)
                                                                           : QVariant();
    case Qt::AccessibleTextRole:
        // What colour or symbols show is spelled out for screen readers. Example: a library row
        // named "Main" with online false reads "Main, drive not connected"; pack rows and other
        // columns fall back to the display text.
        if (column == PluginColumns::status)
            return QString(PluginColumns::statusLabel(row->status) + QStringLiteral(": ") +
                           statusIcon(row->status).help);
        if (column == PluginColumns::name && !row->isPack)
            return QString(row->name + (row->online ? QStringLiteral(", drive connected")
                                                    : QStringLiteral(", drive not connected")));
        if (column == PluginColumns::open && !row->isPack)
            return QString(PluginColumns::folderTip() + QStringLiteral("; ") + PluginColumns::finalCutTip() +
                           (row->online ? QString() : QStringLiteral(" (drive not connected)")));
        return displayText(*row, column);
    default:
        return {};
    }
}

} // namespace pellimor
