// A library's plug-ins section at the width of a narrow details column, offscreen: a pack and
// an item named by a bare identifier (no place to break) keep the section within its width, the
// pack's name on one line shortened with "…", the opened details wrapped inside the identifier.

#include "Catalogue/Store/Catalog.h"
#include "Plugins/PackStats.h"
#include "Plugins/Views/LibraryPlugins.h"
#include "Support/WorkPool.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/FitCases.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Wait.h"

#include <QAbstractButton>
#include <QDir>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
namespace layout = pellimor::test::layout;

namespace {

using test::fit::bareIdentifier;

TEST(LibraryPluginsFitTest, aBareIdentifierStaysInsideANarrowSection) {
    CatalogTestEnv env(QStringLiteral("plugins-fit"));
    const std::unique_ptr<Catalog> catalog = env.makeCatalog();
    // Set before the recheck, so the digests worked out below count packs with it.
    catalog->setPluginCounter(PackStats::counter());
    const QString path = QDir(env.dataDir).filePath(QStringLiteral("Studio/Wedding.fcpbundle"));
    QDir().mkpath(path);
    ProjectInfo project;
    project.name = QStringLiteral("Main Edit");
    // The bare identifier is the pack, the item's name and part of its path, so each of these
    // lines has no place to break.
    project.plugins = {
        PluginUse{QStringLiteral("Effect"), bareIdentifier, bareIdentifier,
                  QStringLiteral("~/Effects.localized/") + bareIdentifier + QStringLiteral(".moef"), 1}};
    EventInfo event;
    event.name = QStringLiteral("Day 1");
    event.plugins = QList<PluginUse>{};
    event.projects.append(project);
    LibraryInfo record;
    record.path = path;
    record.name = QStringLiteral("Wedding");
    record.volumeName = QStringLiteral("Studio");
    record.events.append(event);
    catalog->seed({.libraries = QList<LibraryInfo>{record}});
    catalog->recheckPlugins();
    // The recheck runs off the main thread; waiting until it is done means each section below
    // reads finished answers.
    ASSERT_TRUE(test::waitUntil([&] { return !catalog->isWorkingOutPlugins(); }));

    for (const int width : {300, 420, 520}) {
        SCOPED_TRACE(width);
        // A fresh column and section for each width; the section is the column's child, so both go
        // at the end of each pass.
        QWidget column;
        column.resize(width, 600);
        auto* section = new LibraryPlugins(*catalog, record, &column);
        section->setGeometry(0, 0, width, 600);
        column.show();
        test::runQueued(2);
        ASSERT_EQ(section->packButtons().size(), 1);
        // Opening the one pack adds its details, the lines that must wrap inside the identifier.
        section->packButtons().first()->click();
        test::runQueued(2);
        // The section must be able to fit the column without asking for more width.
        EXPECT_LE(section->minimumSizeHint().width(), width);
        const QList<layout::Finding> found = layout::check(section);
        EXPECT_TRUE(found.isEmpty()) << layout::describe(found).toStdString();
        for (const QWidget* part : section->findChildren<QWidget*>()) {
            if (!part->isVisible())
                continue;
            // Each visible part's right edge, mapped into the section: at width 300, a part ending
            // at x 310 fails and is named by its class.
            EXPECT_LE(part->mapTo(section, QPoint(part->width(), 0)).x(), width)
                << part->metaObject()->className() << " reaches past the section";
        }
    }
    // Work still queued finishes here, before the catalogue and its folders are destroyed.
    test::drain();
}

} // namespace
