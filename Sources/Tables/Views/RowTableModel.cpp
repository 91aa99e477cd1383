/*
 * Shows shared, already built table content through a read-only Qt model, and moves from the
 * content shown to new content either by a reset or by replaying a diff's keep, remove and insert
 * steps. While the steps run, the old content is held as leaving content, and two counters mark
 * where the new content's rows end and the old content's rows resume. Because of this, rowCount,
 * row, cell and data agree with every signal sent so far, and locate maps each model row to the
 * right content. After the steps, the changed row ranges are announced, and the accessors fall
 * back to empty lists before any content exists.
 */
#include "Tables/Views/RowTableModel.h"

#include "App/ColumnFit.h"

namespace pellimor {

namespace {

// Static empty lists let columns() and rows() return a reference even when no content was ever
// shown.
const QList<TableColumn>& noColumns() {
    static const QList<TableColumn> none;
    return none;
}

const QList<ShownRow>& noRows() {
    static const QList<ShownRow> none;
    return none;
}

} // namespace

std::shared_ptr<const TableContent> RowTableModel::show(std::shared_ptr<const TableContent> content,
                                                        const TableDiff& diff, const TableContent* from) {
    // Held so the old content can be returned; the moves below empty m_content.
    std::shared_ptr<const TableContent> before = m_content;
    // The same content again: nothing to replay and nothing handed back.
    if (content == m_content)
        return nullptr;
    // Steps apply only to the exact content they were worked out from; no old content, null new
    // content (an empty model) or a diff asking for it resets.
    if (diff.reset || !m_content || from != m_content.get() || !content) {
        beginResetModel();
        m_content = std::move(content);
        endResetModel();
        return before;
    }
    // Set before any begin call so that rowCount, row and data seen by views during each step
    // already read both contents.
    m_leaving = std::move(m_content);
    m_content = std::move(content);
    m_taken = 0;
    m_passed = 0;
    // Example: old A B C, new A D C, steps keep 1, remove 1, insert 1, keep 1. Keep gives taken 1
    // and passed 1; remove gives passed 2 and rowCount 1+3-2 = 2 (A C); insert gives taken 2 and
    // rowCount 3, with row 2 at old row 2-2+2 = 2 (C).
    for (const TableDiff::Step& step : diff.steps) {
        switch (step.op) {
        case TableDiff::Op::keep:
            m_taken += step.count;
            m_passed += step.count;
            break;
        case TableDiff::Op::remove:
            beginRemoveRows({}, int(m_taken), int(m_taken + step.count - 1));
            m_passed += step.count;
            endRemoveRows();
            break;
        case TableDiff::Op::insert:
            beginInsertRows({}, int(m_taken), int(m_taken + step.count - 1));
            m_taken += step.count;
            endInsertRows();
            break;
        }
    }
    // Every row is now the new content's; left set, locate would keep mapping rows past m_taken to
    // the old content.
    m_leaving.reset();
    const int lastColumn = int(columns().size()) - 1;
    // Changed ranges are rows of the new content, redrawn across all columns; without columns
    // there is no valid index to name, so nothing is announced.
    for (const auto& [first, last] : diff.changed) {
        if (lastColumn >= 0)
            Q_EMIT dataChanged(index(int(first), 0), index(int(last), lastColumn));
    }
    return before;
}

void RowTableModel::replace(QList<Column> columns, QList<TableRow> rows) {
    std::shared_ptr<const TableContent> content = TableContent::cells(std::move(columns), std::move(rows));
    // Diffed against the content shown, and passed with that content as `from`, so show() takes
    // steps unless the diff itself asks for a reset.
    const TableDiff diff = TableDiff::between(m_content.get(), *content);
    show(std::move(content), diff, m_content.get());
}

const QList<TableColumn>& RowTableModel::columns() const {
    return m_content ? m_content->columns() : noColumns();
}

const QList<RowTableModel::Row>& RowTableModel::rows() const {
    return m_content ? m_content->rows() : noRows();
}

// Rows from m_taken on are the leaving content's, offset by old rows passed (kept or removed) less
// new rows taken.
std::pair<const TableContent*, qsizetype> RowTableModel::locate(qsizetype row) const {
    if (m_leaving && row >= m_taken)
        return {m_leaving.get(), row - m_taken + m_passed};
    return {m_content.get(), row};
}

std::optional<int> RowTableModel::rowOf(const QString& id) const {
    // Linear search over the new content's rows; the first row with that identifier wins.
    const QList<Row>& shown = rows();
    for (qsizetype row = 0; row < shown.size(); ++row) {
        if (shown.at(row).id == id)
            return int(row);
    }
    return std::nullopt;
}

std::optional<int> RowTableModel::columnOf(int sortKey) const {
    const QList<Column>& shown = columns();
    for (qsizetype column = 0; column < shown.size(); ++column) {
        if (shown.at(column).sortKey == sortKey)
            return int(column);
    }
    return std::nullopt;
}

int RowTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // New rows taken so far plus old rows not yet passed.
    if (m_leaving)
        return int(m_taken + m_leaving->size() - m_passed);
    return m_content ? int(m_content->size()) : 0;
}

int RowTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns().size());
}

std::optional<TableCell> RowTableModel::cell(const QModelIndex& index) const {
    if (!row(index))
        return std::nullopt;
    const auto [content, at] = locate(index.row());
    return content->cell(at, index.column());
}

const RowTableModel::Row* RowTableModel::row(const QModelIndex& index) const {
    // Bounds are checked against rowCount and columnCount, so locate only sees valid rows, and
    // indexes of another model are refused.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= rowCount() ||
        index.column() < 0 || index.column() >= columnCount())
        return nullptr;
    const auto [content, at] = locate(index.row());
    return &content->rows().at(at);
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const std::optional<TableCell> shown = cell(index);
        if (!shown)
            return {};
        return role == Qt::DisplayRole ? shown->shown() : shown->accessibleText();
    }
    case Qt::TextAlignmentRole:
        if (!row(index))
            return {};
        return columns().at(index.column()).trailingEdge() ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                           : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const QList<Column>& shown = columns();
    if (orientation != Qt::Horizontal || section < 0 || section >= shown.size())
        return {};
    if (role == Qt::DisplayRole)
        return shown.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return shown.at(section).trailingEdge() ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                : int(Qt::AlignLeft | Qt::AlignVCenter);
    // Hands the column's figures to ColumnFit for width fitting.
    if (role == ColumnFit::figuresRole)
        return shown.at(section).figures;
    return {};
}

} // namespace pellimor
