/*
 * Ties a QTreeView to a TwoLevelModel by row id rather than by position. setUpColumns sizes the
 * sections, attaches a ColumnAutoFit and a ColumnChooser, and keeps the model's last visible
 * column in step with the header. keepOpenRows records opened top rows in the caller's set.
 * restore and select reapply that set and a chosen id after the model's rows change.
 */
#include "Widgets/TwoLevelTable.h"

#include "App/ColumnLayout.h"
#include "Widgets/ColumnAutoFit.h"
#include "Widgets/ColumnChooser.h"
#include "Widgets/ColumnPrefs.h"
#include "Widgets/TwoLevelModel.h"

#include <QItemSelectionModel>
#include <QTreeView>
#include <limits>

namespace pellimor::TwoLevelTable {

ColumnAutoFit* setUpColumns(QTreeView& table, TwoLevelModel& model, const QList<ColumnSize>& sizes,
                            const QString& tableName, const QStringList& declared) {
    QHeaderView* header = table.header();
    QList<ColumnAutoFit::Limits> limits;
    for (int column = 0; column < sizes.size(); ++column) {
        header->resizeSection(column, int(sizes[column].ideal));
        // Each minimum comes from the sizes, and the largest double stands for no upper limit.
        limits.append({sizes[column].minimum, std::numeric_limits<double>::max()});
    }
    auto* fit = new ColumnAutoFit(&table);
    fit->setLimits(limits);
    new ColumnChooser(header, tableName, declared, {});

    // The header's current layout is captured and ColumnLayout names the last visible declared id.
    // `declared` is copied in because the lambda outlives this call.
    const auto updateLastVisible = [header, &model, declared] {
        const QJsonObject layout = ColumnPrefs::capture(*header, declared, {});
        model.setLastVisible(ColumnLayout::lastVisible(layout, declared, {}));
    };
    QObject::connect(header, &QHeaderView::sectionMoved, &model, updateLastVisible);
    // A section shown or hidden is resized from or to 0 before the header marks it so: the
    // last visible column is looked for once the change is complete.
    QObject::connect(header, &QHeaderView::sectionResized, &model,
                     [&model, updateLastVisible](int, int oldSize, int newSize) {
                         // Only a change to or from width 0 can show or hide a column, so ordinary
                         // width drags queue nothing.
                         if (oldSize == 0 || newSize == 0)
                             QMetaObject::invokeMethod(&model, updateLastVisible, Qt::QueuedConnection);
                     });
    updateLastVisible();
    return fit;
}

void keepOpenRows(QTreeView& table, const TwoLevelModel& model, QSet<QString>& open, const bool& updating) {
    QObject::connect(&table, &QTreeView::expanded, &table,
                     [&model, &open, &updating](const QModelIndex& index) {
                         const std::optional<QString> id = model.idOf(index);
                         // `updating` is read through the reference when the signal fires, so rows
                         // opened or closed while the caller restores them leave `open` unchanged.
                         if (!updating && id)
                             open.insert(*id);
                     });
    QObject::connect(&table, &QTreeView::collapsed, &table,
                     [&model, &open, &updating](const QModelIndex& index) {
                         const std::optional<QString> id = model.idOf(index);
                         if (!updating && id)
                             open.remove(*id);
                     });
}

void restore(QTreeView& table, const TwoLevelModel& model, const QSet<QString>& open,
             const std::optional<QString>& selected) {
    // Only top rows are visited, since only they have kid rows to open.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const std::optional<QString> id = model.idOf(index);
        table.setExpanded(index, id && open.contains(*id));
    }
    const QModelIndex found = selected ? model.indexOf(*selected) : QModelIndex();
    QItemSelectionModel* selection = table.selectionModel();
    if (!found.isValid()) {
        selection->clearSelection();
        return;
    }
    // The selection is reset only when the row is not already both selected and current, so an
    // unchanged selection is left untouched.
    if (!selection->isRowSelected(found.row(), found.parent()) || selection->currentIndex() != found)
        selection->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool select(QTreeView& table, const TwoLevelModel& model, const std::optional<QString>& id) {
    const QModelIndex index = id ? model.indexOf(*id) : QModelIndex();
    if (!index.isValid()) {
        table.selectionModel()->clearSelection();
        // The current index is cleared too, with NoUpdate, so no row stays current after the
        // selection is emptied.
        table.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return false;
    }
    // A kid row is visible only while its top row is open, so the top row is expanded first.
    if (index.parent().isValid())
        table.expand(index.parent());
    table.selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

std::optional<QString> selectedId(const QTreeView& table, const TwoLevelModel& model) {
    const QModelIndexList rows = table.selectionModel()->selectedRows();
    // When several rows are selected, only the first one's id is returned.
    return rows.isEmpty() ? std::nullopt : model.idOf(rows.first());
}

} // namespace pellimor::TwoLevelTable
