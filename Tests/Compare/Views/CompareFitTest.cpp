// The Compare tab's detail panel and header bar at the widths a narrow window gives them,
// offscreen, with and without "Larger Text": a long library name, a long project key and a
// long list of drives stay inside the panel, whole or wrapped (the key shortened at its end),
// and the header's count and check boxes are never cut. The table's details are shortened where
// a reader can bear it: a verdict at its end, a copy's path in its middle.

#include "App/AppSettings.h"
#include "Catalogue/Store/Catalog.h"
#include "Compare/CompareColumns.h"
#include "Compare/Views/CompareDelegate.h"
#include "Compare/Views/CompareDetailPanel.h"
#include "Compare/Views/CompareModel.h"
#include "Compare/Views/CompareView.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/FitCases.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Wait.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

using namespace pellimor;
namespace layout = pellimor::test::layout;

namespace {

using test::fit::Case;

class CompareFitTest : public ::testing::TestWithParam<Case> {
protected:
    CompareFitTest() { AppSettings::setComfortable(GetParam().larger); }
    ~CompareFitTest() override { AppSettings::setComfortable(false); }
};

CompareDetail longDetail() {
    CompareDetail detail;
    detail.symbol = QStringLiteral("exclamationmark.triangle.fill");
    detail.symbolTone = Tone::orange;
    detail.name = QStringLiteral("Northwind_Documentary_Season_Two_Final_Conform_Master_Library_2025");
    detail.verdict = QStringLiteral("Newest content: Archive.  Studio, Field Backup and Client Delivery are "
                                    "behind: 12 projects edited earlier.");
    detail.media.shown = true;
    detail.media.symbol = QStringLiteral("exclamationmark.triangle");
    detail.media.heading = QStringLiteral("Original media differs between copies");
    detail.media.tone = Tone::orange;
    detail.media.bold = true;
    detail.media.lines = {
        QStringLiteral("Archive: missing 3 files that exist in another copy; has 1 file the "
                       "others lack")};
    detail.listsProjects = true;
    detail.rows = {
        {QStringLiteral("Interviews and B-Roll / Ceremony Edit with the long alternate title v12"),
         QStringLiteral("newest on Archive (2 Mar 2025); older on Studio, Field Backup, Client Delivery · "
                        "missing on Offsite Vault"),
         Tone::red},
        {QStringLiteral("Ceremony / Ceremony Edit"), QStringLiteral("same in every copy"), Tone::secondary},
    };
    return detail;
}

TEST_P(CompareFitTest, theDetailPanelKeepsEveryLineInside) {
    QWidget window;
    window.resize(GetParam().width, 400);
    auto* panel = new CompareDetailPanel(&window);
    panel->setGeometry(window.rect());
    panel->setDetail(longDetail());
    window.show();
    test::drain();
    ASSERT_NE(panel->widget(), nullptr);
    EXPECT_LE(panel->widget()->width(), panel->viewport()->width());
    const QList<layout::Finding> found = layout::check(panel);
    EXPECT_TRUE(found.isEmpty()) << layout::describe(found).toStdString();
    // Nothing lies past the panel's right edge, where it could not be scrolled to.
    for (const QWidget* part : panel->widget()->findChildren<QWidget*>()) {
        if (!part->isVisible())
            continue;
        EXPECT_LE(part->mapTo(panel->viewport(), QPoint(part->width(), 0)).x(), panel->viewport()->width())
            << part->metaObject()->className() << " " << part->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, CompareFitTest,
                         ::testing::Values(Case{360, false}, Case{360, true}, Case{600, false},
                                           Case{600, true}));

class CompareHeaderFitTest : public ::testing::TestWithParam<Case> {};

TEST_P(CompareHeaderFitTest, theHeaderBarIsNeverCut) {
    AppSettings::setComfortable(GetParam().larger);
    test::CatalogTestEnv env(QStringLiteral("compare-fit"));
    const std::unique_ptr<Catalog> catalog = env.makeCatalog();
    // One library in two places: a group to count.
    const auto record = [](const QString& path, const QString& volume) {
        LibraryInfo library;
        library.path = path;
        library.name = QStringLiteral("Wedding");
        library.volumeName = volume;
        library.libraryIdentifier = QStringLiteral("5A3E9C2B");
        ProjectInfo project;
        project.name = QStringLiteral("Main Edit");
        EventInfo event;
        event.name = QStringLiteral("Day 1");
        event.projects.append(project);
        library.events.append(event);
        return library;
    };
    catalog->seed(
        {.libraries = QList<LibraryInfo>{
             record(QStringLiteral("/Volumes/Studio/Wedding.fcpbundle"), QStringLiteral("Studio")),
             record(QStringLiteral("/Volumes/Archive/Wedding.fcpbundle"), QStringLiteral("Archive"))}});
    // The tab's content at the width given, as a narrow window leaves it.
    QWidget holder;
    holder.resize(GetParam().width, 500);
    auto* view = new CompareView(*catalog, &holder);
    view->setGeometry(holder.rect());
    view->present(catalog->comparableLibraries(), QString());
    holder.show();
    test::runQueued(2);
    ASSERT_EQ(view->groups().size(), 1);
    const QList<layout::Finding> found =
        layout::check(view->findChild<QWidget*>(QStringLiteral("compareHeader")));
    EXPECT_TRUE(found.isEmpty()) << layout::describe(found).toStdString();
    AppSettings::setComfortable(false);
}

// A verdict is a sentence read from its start: shortened at its end, never in its middle
// ("Newest …arlier." leaves neither half's sense). A copy's path gives up its middle first, so
// how far behind the copy is stays whole.
TEST(CompareDetailsTest, aVerdictIsShortenedAtItsEndAndACopysPathInItsMiddle) {
    const QFontMetricsF metrics(QFont(QStringLiteral("DejaVu Sans"), 12));
    CNode group;
    group.isGroup = true;
    group.details = QStringLiteral("Newest content: Archive. Studio and Field Backup are behind: 12 projects "
                                   "edited earlier.");
    CNode copy;
    copy.libPath = QStringLiteral("/Volumes/Field Backup/Clients/Northwind/Season Two/Wedding.fcpbundle");
    copy.details = *copy.libPath + QStringLiteral(" — 12 older, 3 missing");
    const qreal counts = metrics.horizontalAdvance(QStringLiteral(" — 12 older, 3 missing"));
    struct Shortened {
        const char* what;
        const CNode& row;
        qreal width;
        QString start; // what the shown text starts with
        QString end;   // and ends with
    };
    const QList<Shortened> cases = {
        {"a verdict that fits", group, 2000, group.details, group.details},
        {"a verdict too long", group, 200, QStringLiteral("Newest content"), QStringLiteral("…")},
        {"a copy too long", copy, counts + 140, QStringLiteral("/Vol"),
         QStringLiteral("— 12 older, 3 missing")},
        {"a copy without room for its counts", copy, counts, QStringLiteral("/Volumes"), QStringLiteral("…")},
    };
    for (const Shortened& c : cases) {
        const QString shown = CompareDelegate::shownDetails(c.row, metrics, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << c.what;
        EXPECT_TRUE(shown.startsWith(c.start)) << c.what << ": " << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.end)) << c.what << ": " << shown.toStdString();
        EXPECT_LE(shown.count(u'…'), 1) << c.what << ": " << shown.toStdString();
    }

    // As the table paints it: a narrow cell shows the verdict's start as a wide one does, up to
    // where the "…" stands.
    CompareModel model;
    model.setRows({group});
    CompareDelegate delegate(model);
    const QModelIndex cell = model.index(0, CompareColumns::details);
    const auto painted = [&](int width) {
        QImage image(1000, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 30);
        QPainter painter(&image);
        delegate.paint(&painter, option, cell);
        return image;
    };
    const QImage narrow = painted(200);
    const QImage wide = painted(1000);
    int same = 0;
    while (same < 200 && [&] {
        for (int y = 0; y < 30; ++y)
            if (narrow.pixel(same, y) != wide.pixel(same, y))
                return false;
        return true;
    }())
        ++same;
    EXPECT_GT(same, 200 * 3 / 4) << "the narrow cell leaves the verdict's start at " << same << " px";
}

INSTANTIATE_TEST_SUITE_P(Widths, CompareHeaderFitTest,
                         ::testing::Values(Case{420, false}, Case{420, true}, Case{640, true},
                                           Case{900, true}));

} // namespace
