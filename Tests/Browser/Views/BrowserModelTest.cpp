// The browser's flat model taking one list of rows after another in the steps BrowserLayout::diff
// gives, with Qt's model tester watching every step: random lists from a fixed seed, so a
// failure repeats.

#include "Browser/Views/BrowserModel.h"

#include "Browser/BrowserLayout.h"
#include "Browser/BrowserRows.h"
#include "Browser/TreeQueries.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace pellimor;

namespace {

// Every library online, current, without plug-in problems.
class PlainQueries final : public TreeQueries {
public:
    bool isOnline(const LibraryInfo&) override { return true; }
    UpdateStatus updateStatus(const LibraryInfo&) override { return UpdateStatus::current; }
    PluginStats pluginStats(const LibraryInfo&) override { return {}; }
    bool isBackupDrive(const LibraryInfo&) override { return false; }
    std::optional<QString> installedFCP() override { return std::nullopt; }
};

// A build showing library rows of these ids, in this order: sorted by size, each sized by its
// place (thousands) and the build (units).
std::shared_ptr<BrowserBuild::Shown> shownOf(const QStringList& ids, int version) {
    auto shown = std::make_shared<BrowserBuild::Shown>();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        LibraryInfo library;
        library.path = ids.at(i);
        library.name = ids.at(i);
        library.extraSize = i * 1000 + version; // every build draws its rows anew
        shown->inputs.libraries.append(library);
    }
    shown->inputs.sort = TreeSort{{{QStringLiteral("size"), true}}};
    PlainQueries queries;
    shown->layout = std::make_shared<const BrowserLayout::Layout>(
        *BrowserLayout::make(shown->inputs, queries, QList<bool>(ids.size(), true)));
    return shown;
}

BrowserLayout::Change changeOf(const BrowserBuild::Shown& before, const BrowserBuild::Shown& after) {
    return BrowserLayout::diff(before.inputs, *before.layout, after.inputs, *after.layout);
}

QStringList idsIn(const BrowserModel& model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(BrowserModel::kIdRole).toString());
    return ids;
}

} // namespace

TEST(BrowserModel, everyKindOfChangeReachesTheNewRowsAndKeepsWhatStays) {
    BrowserModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::mt19937 random(20261211);
    QStringList pool;
    for (int i = 0; i < 60; ++i)
        pool.append(QStringLiteral("row %1").arg(i, 2, 10, QChar(u'0')));

    QStringList ids = pool.mid(0, 30);
    std::shared_ptr<const BrowserBuild::Shown> shown = shownOf(ids, 0);
    model.show(shown, {});
    QList<int> kinds(4, 0);
    for (int step = 1; step <= 400; ++step) {
        SCOPED_TRACE(step);
        QStringList next = ids;
        switch (random() % 4) {
        case 0: // a few rows in and out, in order
            for (int k = int(random() % 3); k >= 0; --k) {
                const QString id = pool.at(qsizetype(random() % pool.size()));
                if (next.contains(id))
                    next.removeOne(id);
                else
                    next.insert(qsizetype(random() % (next.size() + 1)), id);
            }
            break;
        case 1: // another order
            std::shuffle(next.begin(), next.end(), random);
            break;
        case 2: // much replaced
            next = pool.mid(qsizetype(random() % 30), 30);
            break;
        default: // the same rows, drawn anew
            break;
        }
        const std::shared_ptr<BrowserBuild::Shown> after = shownOf(next, step);
        const BrowserLayout::Change change = changeOf(*shown, *after);
        ++kinds[int(change.steps.kind)];
        // A row the view holds on to, when it stays.
        const QString held = ids.isEmpty() ? QString() : ids.at(qsizetype(random() % ids.size()));
        const QPersistentModelIndex index(model.indexOf(held));
        model.show(after, change);
        shown = after;
        ids = next;
        ASSERT_EQ(idsIn(model), next);
        if (!held.isEmpty() && next.contains(held) && change.steps.kind != BrowserRows::Change::Kind::reset) {
            EXPECT_EQ(QModelIndex(index), model.indexOf(held));
        }
        // Every row shows its new build.
        if (!next.isEmpty()) {
            EXPECT_EQ(model.node(model.index(int(next.size()) - 1, 0))->size % 1000, step);
        }
    }
    // Each kind of step came up.
    for (int count : kinds)
        EXPECT_GT(count, 0);
}

TEST(BrowserModel, rowsDrawnAnewAreRedrawnWithoutAReset) {
    BrowserModel model;
    const QStringList ids{"A", "B", "C"};
    std::shared_ptr<BrowserBuild::Shown> first = shownOf(ids, 0);
    model.show(first, {});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const std::shared_ptr<BrowserBuild::Shown> second = shownOf(ids, 1);
    model.show(second, changeOf(*first, *second));
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changes.first().at(1).value<QModelIndex>().row(), 2);
}
