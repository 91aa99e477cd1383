// The status line at the widths a main window gives it, offscreen: the status text wraps onto
// more lines only when it does not fit the room it has now (not the room it had when it
// arrived), and is shortened only beyond three lines, at its end: a message is read from its
// start, and one with its middle taken out ("Done: 5 new, 0 upd…hanged") reads as nothing. The
// summary at the right is never cut: on a line too narrow for it beside the rest it moves to a
// line of its own, and wraps there when even that is too narrow.

#include "Catalogue/Store/Catalog.h"
#include "Shell/Views/StatusLine.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/RefreshScheduler.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
namespace layout = pellimor::test::layout;

namespace {

const QString kDone = QStringLiteral("Done: 2000 new, 0 updated, 1840 unchanged, 3 removed.");
const QString kOpened =
    QStringLiteral("Opened “Documentary – Rivers of the North” in Final Cut Pro. DeRoom stays "
                   "parked until you put it back (Final Cut ▸ Put DeRoom Back).");
const QString kShortSummary = QStringLiteral("2000 libraries · 5400 projects · 3.21 TB");
const QString kHiddenSummary =
    QStringLiteral("2000 libraries · 5400 projects · 3.21 TB · 1 on backup drives hidden");

class StatusLineFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog = env.makeCatalog();
        // The line at the foot of a column whose width the window decides, whatever the line
        // would like, as the main window's detail column is.
        window = std::make_unique<QWidget>();
        column = new QWidget(window.get());
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addStretch(1);
        line = new StatusLine(*catalog, scheduler, column);
        stack->addWidget(line);
        window->resize(1500, 200);
        window->show();
    }
    void TearDown() override {
        window.reset();
        catalog.reset();
    }

    void at(int width) {
        column->setGeometry(0, 0, width, 120);
        drain();
    }
    void drain() {
        test::drain();
        scheduler.runNow();
        test::drain();
    }
    // Everything of the line cut, or out of the window.
    QString problems() const { return layout::describe(layout::check(column)); }

    CatalogTestEnv env{QStringLiteral("status-line")};
    std::unique_ptr<Catalog> catalog;
    RefreshScheduler scheduler;
    std::unique_ptr<QWidget> window;
    QWidget* column = nullptr;
    StatusLine* line = nullptr;
};

TEST_F(StatusLineFitTest, theStatusWrapsOnlyWhenTheRoomItHasNowIsShortAndIsShortenedAtItsEnd) {
    // Room for the status beside the shorter summary, not beside the longer one.
    at(1400);
    line->setSummary(kShortSummary);
    drain();
    const auto* status = line->findChild<QWidget*>(QStringLiteral("statusText"));
    ASSERT_NE(status, nullptr);
    const int others = line->width() - status->width();
    at(others + status->fontMetrics().horizontalAdvance(kDone) + 4);
    line->setSummary(kHiddenSummary);
    catalog->setStatus(kDone);
    drain();
    // Wrapped, every word of it there, in its order.
    const QString wrapped = line->shownStatus();
    EXPECT_TRUE(wrapped.contains(u'\n')) << wrapped.toStdString();
    EXPECT_EQ(QString(wrapped).replace(u'\n', u' '), kDone);
    EXPECT_EQ(problems(), QString()) << problems().toStdString();
    // The summary shrinks (another filter): the same status text has room now and shows on one
    // line.
    line->setSummary(kShortSummary);
    drain();
    EXPECT_EQ(line->shownStatus(), kDone) << "was " << wrapped.toStdString();
    // The window widens with no new status text: still whole. A longer message too narrow even
    // for three lines keeps its start and gives up its end.
    at(1400);
    EXPECT_EQ(line->shownStatus(), kDone);
    catalog->setStatus(kOpened);
    at(300);
    const QString narrow = line->shownStatus();
    EXPECT_EQ(narrow.count(u'\n'), 2) << narrow.toStdString();
    EXPECT_TRUE(narrow.startsWith(QStringLiteral("Opened “Documentary"))) << narrow.toStdString();
    EXPECT_TRUE(narrow.endsWith(QStringLiteral("…"))) << narrow.toStdString();
    EXPECT_EQ(narrow.count(u'…'), 1) << narrow.toStdString();
    EXPECT_EQ(problems(), QString()) << problems().toStdString();
    at(1400);
    EXPECT_EQ(line->shownStatus(), kOpened);
    EXPECT_EQ(line->statusText(), kOpened);
}

TEST_F(StatusLineFitTest, theSummaryIsNeverCut) {
    catalog->setStatus(kDone);
    line->setSummary(kHiddenSummary);
    // From a window with room to spare down to a details column's worth.
    for (const int width : {1400, 900, 700, 520, 400, 300}) {
        SCOPED_TRACE(width);
        at(width);
        const auto* summary = line->findChild<QLabel*>(QStringLiteral("statusSummary"));
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(summary->text(), kHiddenSummary);
        const QRect inWindow(summary->mapTo(window.get(), QPoint(0, 0)), summary->size());
        EXPECT_LE(inWindow.right(), width) << inWindow.x() << "+" << inWindow.width() << " in " << width;
        EXPECT_EQ(problems(), QString()) << problems().toStdString();
    }
    at(1400);
    EXPECT_FALSE(line->summaryBelow());
    at(520);
    EXPECT_TRUE(line->summaryBelow());
}

} // namespace
