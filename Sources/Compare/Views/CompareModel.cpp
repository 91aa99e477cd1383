/*
 * Serves the Compare table's cells from the CNode behind each index. displayText gives each
 * column's text, and the accessible role reuses it except where the delegate conveys meaning by
 * symbol, dot or buttons. Alignment comes from TwoLevelRows' per-column alignment. Columns
 * displayText does not list, such as "Open", give an empty text.
 */
#include "Compare/Views/CompareModel.h"

#include "Compare/CompareColumns.h"

namespace pellimor {

namespace {

QString displayText(const CNode& row, int column) {
    switch (column) {
    case CompareColumns::status:
        return row.label;
    case CompareColumns::name:
        return row.name;
    case CompareColumns::copies:
        // Copy rows give no count, matching the empty cell the delegate paints.
        return row.isGroup ? QString::number(row.copies) : QString();
    case CompareColumns::saved:
        return CompareColumns::savedText(row.lastSaved);
    case CompareColumns::projects:
        return QString::number(row.projects);
    case CompareColumns::size:
        return CompareColumns::sizeText(row.size);
    case CompareColumns::details:
        return row.details;
    default:
        return {};
    }
}

} // namespace

CompareModel::CompareModel(QObject* parent) : TwoLevelRows(columnsOf(CompareColumns::defs()), parent) {}

QVariant CompareModel::data(const QModelIndex& index, int role) const {
    const CNode* row = node(index);
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(*row, column);
    case Qt::TextAlignmentRole:
        return int(alignment(column));
    case Qt::ToolTipRole:
        // The tooltip carries the whole details, since the cell may show them shortened.
        return column == CompareColumns::details ? QVariant(row->details) : QVariant();
    case Qt::AccessibleTextRole:
        // The status symbol's meaning is spelled out before the label: rank 2 reads "Up to date:
        // ", every other rank "Needs attention: ".
        if (column == CompareColumns::status && row->isGroup)
            return QString(
                (row->rank == 2 ? QStringLiteral("Up to date: ") : QStringLiteral("Needs attention: ")) +
                row->label);
        if (column == CompareColumns::name && !row->isGroup)
            return nameWithDrive(row->name, row->online);
        if (column == CompareColumns::open && !row->isGroup)
            return buttonsWithDrive(QStringLiteral("Open the folder; open in Final Cut Pro"), row->online);
        return displayText(*row, column);
    default:
        return {};
    }
}

QVariant CompareModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal sections within the column count answer here; the rest fall through to the
    // base class.
    if (role == Qt::InitialSortOrderRole && orientation == Qt::Horizontal && section >= 0 &&
        section < CompareColumns::count)
        return int(Qt::AscendingOrder); // a first click on a column sorts it ascending
    return TwoLevelRows::headerData(section, orientation, role);
}

} // namespace pellimor
