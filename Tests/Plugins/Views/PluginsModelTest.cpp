// The Plug-ins table's model on its own: whichever way rows come in (new rows, or none any
// more), every row is found by its id, and rows that keep their ids and places keep their
// indexes.

#include "Plugins/Views/PluginsModel.h"

#include "Plugins/PluginColumns.h"

#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

PNode pack(const QString& id, const QStringList& libraries) {
    PNode row;
    row.id = id;
    row.isPack = true;
    row.name = id.section(u'|', 1);
    for (const QString& path : libraries) {
        PNode library;
        library.id = id + u'|' + path;
        library.name = path.section(u'/', -1);
        library.libPath = path;
        row.kids.append(library);
    }
    row.libraries = row.kids.size();
    return row;
}

// Every row's id, pack rows first in each pair of levels, as the model lists them.
QStringList idsIn(const PluginsModel& model) {
    QStringList ids;
    for (int top = 0; top < model.rowCount(); ++top) {
        const QModelIndex packRow = model.index(top, 0);
        ids.append(model.idOf(packRow).value_or(QString()));
        for (int kid = 0; kid < model.rowCount(packRow); ++kid)
            ids.append(model.idOf(model.index(kid, 0, packRow)).value_or(QString()));
    }
    return ids;
}

void expectEachFoundById(const PluginsModel& model) {
    for (const QString& id : idsIn(model)) {
        const QModelIndex found = model.indexOf(id, 2);
        EXPECT_EQ(model.idOf(found), id);
        EXPECT_EQ(found.column(), 2) << qPrintable(id);
    }
}

TEST(PluginsModel, rowsAreFoundByIdAndKeepTheirIndexesWhileTheyKeepTheirPlaces) {
    PluginsModel model;
    // A library path with "|" in it, as paths may hold.
    const QList<PNode> rows{
        pack(QStringLiteral("Effect|Glow"), {"/V/A/one.fcpbundle", "/V/B|x/two.fcpbundle"}),
        pack(QStringLiteral("Title|Lower Third"), {"/V/A/one.fcpbundle"})};
    model.setRows(rows);
    ASSERT_EQ(idsIn(model).size(), 5);
    expectEachFoundById(model);
    EXPECT_FALSE(model.indexOf(QStringLiteral("Effect|Missing")).isValid());

    // Other figures in the same places: the view keeps what it holds.
    const QPersistentModelIndex held = model.indexOf(rows[0].kids[1].id);
    QList<PNode> counted = rows;
    counted[0].kids[1].uses = 7;
    model.setRows(counted);
    ASSERT_TRUE(held.isValid());
    EXPECT_EQ(model.data(held.sibling(held.row(), PluginColumns::uses)).toString(), QStringLiteral("7"));

    // The packs in another order, one library fewer: every row is still found where it now is.
    QList<PNode> reordered{counted[1], counted[0]};
    reordered[1].kids.removeFirst();
    model.setRows(reordered);
    EXPECT_EQ(idsIn(model), (QStringList{reordered[0].id, reordered[0].kids[0].id, reordered[1].id,
                                         reordered[1].kids[0].id}));
    expectEachFoundById(model);
    EXPECT_FALSE(model.indexOf(rows[0].kids[0].id).isValid());

    EXPECT_EQ(model.takeRows(), reordered);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.indexOf(reordered[0].id).isValid());
}

} // namespace
