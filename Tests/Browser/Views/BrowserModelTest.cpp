// The browser's flat model taking one list of rows after another in the steps BrowserLayout::diff
// gives, with Qt's model tester watching every step: random lists from a fixed seed, so a
// failure repeats.

#include "Browser/Views/BrowserModel.h"

#include "Browser/BrowserLayout.h"
#include "Browser/BrowserRows.h"
#include "Browser/TreeQueries.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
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

// Turns the event loop until the model has given the view every row it shows.
bool servedAll(const BrowserModel& model) {
    QDeadlineTimer deadline(5000);
    while (model.serving() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !model.serving();
}

// The rows a view knows of: what the model's signals told it, as a view keeps its own count.
class ToldRows {
public:
    explicit ToldRows(const BrowserModel& model) {
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                         [this, &model] { count = model.rowCount(); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex&, int first, int last) { count += last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this](const QModelIndex&, int first, int last) { count -= last - first + 1; });
    }
    int count = 0;
};

QStringList idsIn(const BrowserModel& model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(BrowserModel::kIdRole).toString());
    return ids;
}

} // namespace

TEST(BrowserModel, everyKindOfChangeReachesTheNewRowsAndKeepsWhatStays) {
    BrowserModel model;
    // A reset gives the view its rows in steps, and the next change may come before the last
    // step: both are in the mix.
    model.setServingStep(7);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const ToldRows told(model);
    std::mt19937 random(20261211);
    QStringList pool;
    for (int i = 0; i < 60; ++i)
        pool.append(QStringLiteral("row %1").arg(i, 2, 10, QChar(u'0')));

    QStringList ids = pool.mid(0, 30);
    std::shared_ptr<const BrowserBuild::Shown> shown = shownOf(ids, 0);
    model.show(shown, {});
    QList<int> kinds(4, 0);
    int partlyShown = 0; // changes that came before the last step of a reset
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
        // A row the view holds on to, when it stays (asking for it by name serves every row).
        const bool partly = model.serving();
        const QString held = ids.isEmpty() || partly ? QString() : ids.at(qsizetype(random() % ids.size()));
        const QPersistentModelIndex index(model.indexOf(held));
        model.show(after, change);
        shown = after;
        ids = next;
        // Next: every step served, some left for the next change, or a row asked for by name.
        const auto then = random() % 3;
        if (then == 0) {
            ASSERT_TRUE(servedAll(model));
        }
        const QStringList served = idsIn(model);
        ASSERT_EQ(told.count, served.size());
        ASSERT_EQ(served, next.mid(0, served.size()));
        ASSERT_EQ(model.serving(), served.size() < next.size());
        if (!held.isEmpty() && next.contains(held) && change.steps.kind != BrowserRows::Change::Kind::reset) {
            EXPECT_EQ(QModelIndex(index), model.indexOf(held));
        }
        // Every row shows its new build, and is there by name before its step.
        if (then == 2 && !next.isEmpty()) {
            const QModelIndex last = model.indexOf(next.last());
            ASSERT_TRUE(last.isValid());
            EXPECT_EQ(model.node(last)->size % 1000, step);
            EXPECT_EQ(idsIn(model), next);
            EXPECT_EQ(told.count, next.size());
        }
        partlyShown += partly ? 1 : 0;
    }
    EXPECT_GT(partlyShown, 0);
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

TEST(BrowserModel, aLargeResetReachesTheViewInStepsThatLeaveTheEventLoopFree) {
    BrowserModel model;
    model.setServingStep(4);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList ids;
    for (int i = 0; i < 30; ++i)
        ids.append(QStringLiteral("row %1").arg(i, 2, 10, QChar(u'0')));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.show(shownOf(ids, 0), {});
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.serving());
    // One turn of the event loop serves at most one step: the loop waits between them.
    QCoreApplication::processEvents();
    EXPECT_LE(model.rowCount(), 8);
    ASSERT_TRUE(servedAll(model));
    EXPECT_EQ(idsIn(model), ids);
    // 4, then each step as many rows as the view holds, at most twice the first: 4, 8, 8 and
    // the 6 left, each told apart, in order.
    const QList<std::pair<int, int>> steps{{4, 7}, {8, 15}, {16, 23}, {24, 29}};
    ASSERT_EQ(inserted.size(), steps.size());
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        EXPECT_EQ(inserted.at(i).at(1).toInt(), steps.at(i).first);
        EXPECT_EQ(inserted.at(i).at(2).toInt(), steps.at(i).second);
    }
}
