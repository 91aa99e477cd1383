/*
 * Implements the tree side of a two-level outline model. index(), parent() and rowCount() read the
 * internal id (0 for a top row, top position + 1 for a kid), so subclasses supply only topCount()
 * and kidCount(). Cell and header alignment depend on m_lastVisible, so changing it re-announces
 * every header section and every cell's alignment role.
 */
#include "Widgets/TwoLevelModel.h"

#include "App/ColumnFit.h"

namespace pellimor {

TwoLevelModel::TwoLevelModel(QList<Column> columns, QObject* parent)
    : QAbstractItemModel(parent), m_columns(std::move(columns)),
      m_lastVisible(m_columns.isEmpty() ? QString() : m_columns.last().id) {}

void TwoLevelModel::allChanged(const QList<int>& roles) {
    for (qsizetype top = 0; top < topCount(); ++top)
        rowChanged(top, roles);
}

void TwoLevelModel::rowChanged(qsizetype top, const QList<int>& roles) {
    // Two dataChanged ranges are sent because a range cannot span different parents. For a top row
    // with 3 kids and 4 columns, that is (top,0) to (top,3), then (0,0) to (2,3) under the top
    // row.
    const int last = int(m_columns.size()) - 1;
    const QModelIndex first = index(int(top), 0);
    Q_EMIT dataChanged(first, index(int(top), last), roles);
    const int kids = int(kidCount(top));
    if (kids > 0)
        Q_EMIT dataChanged(index(0, 0, first), index(kids - 1, last, first), roles);
}

void TwoLevelModel::setLastVisible(const QString& id) {
    if (id == m_lastVisible)
        return;
    m_lastVisible = id;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
    allChanged({Qt::TextAlignmentRole});
}

Qt::Alignment TwoLevelModel::alignment(int column) const {
    if (column < 0 || column >= m_columns.size())
        return Qt::AlignLeading | Qt::AlignVCenter;
    // Numeric columns always sit at the trailing edge; other columns go there only while they are
    // the last visible one.
    const bool trailing = m_columns[column].numeric || m_columns[column].id == m_lastVisible;
    return (trailing ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter;
}

QString TwoLevelModel::nameWithDrive(const QString& name, bool online) {
    return name + (online ? QStringLiteral(", drive connected") : QStringLiteral(", drive not connected"));
}

QString TwoLevelModel::buttonsWithDrive(const QString& buttons, bool online) {
    return online ? buttons : QString(buttons + QStringLiteral(" (drive not connected)"));
}

QModelIndex TwoLevelModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= m_columns.size())
        return {};
    if (!parent.isValid())
        return row < topCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // A parent that is itself a kid (topOf >= 0) yields nothing, which keeps the tree at two
    // levels.
    if (topOf(parent) >= 0 || parent.row() >= topCount())
        return {};
    if (row >= kidCount(parent.row()))
        return {};
    return kidIndex(parent.row(), row, column);
}

QModelIndex TwoLevelModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || topOf(child) < 0)
        return {};
    // A kid's parent is rebuilt from its internal id: a kid under top row 2 carries id 3, so its
    // parent is row 2, column 0.
    return createIndex(int(topOf(child)), 0, quintptr(0));
}

int TwoLevelModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(topCount());
    if (parent.column() != 0 || topOf(parent) >= 0 || parent.row() >= topCount())
        return 0;
    return int(kidCount(parent.row()));
}

int TwoLevelModel::columnCount(const QModelIndex&) const {
    return int(m_columns.size());
}

QVariant TwoLevelModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return int(alignment(section));
    if (role == ColumnFit::figuresRole)
        return m_columns[section].figures;
    return {};
}

} // namespace pellimor
