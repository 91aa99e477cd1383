// A library's plug-ins section at the width of a narrow details column, offscreen: a pack and
// an item named by a bare identifier (no place to break) keep the section within its width, the
// pack's name on one line shortened with "…", the opened details wrapped inside the identifier.

#include "Plugins/Views/LibraryPlugins.h"
#include "Tests/Harness/FitCases.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
namespace layout = pellimor::test::layout;

namespace {

using test::fit::bareIdentifier;

TEST(LibraryPluginsFitTest, aBareIdentifierStaysInsideANarrowSection) {
    test::MainWindowHarness window(QStringLiteral("plugins-fit"));
    const QString path = QDir(window.volumes).filePath(QStringLiteral("Studio/Wedding.fcpbundle"));
    QDir().mkpath(path);
    LibraryInfo record = test::libraryRecord(path, QStringLiteral("Studio"));
    record.events.first().plugins = QList<PluginUse>{};
    record.events.first().projects.first().plugins = {
        PluginUse{QStringLiteral("Effect"), bareIdentifier, bareIdentifier,
                  QStringLiteral("~/Effects.localized/") + bareIdentifier + QStringLiteral(".moef"), 1}};
    QStringList opened;
    window.startWith({record}, {QStringLiteral("Studio")}, Mode::libraries, opened);
    window.catalog().recheckPlugins();
    ASSERT_TRUE(CatalogTestEnv::waitUntil([&] { return !window.catalog().isWorkingOutPlugins(); }));

    for (const int width : {300, 420, 520}) {
        SCOPED_TRACE(width);
        QWidget column;
        column.resize(width, 600);
        auto* section = new LibraryPlugins(window.catalog(), record, &column);
        section->setGeometry(0, 0, width, 600);
        column.show();
        window.settle();
        ASSERT_EQ(section->packButtons().size(), 1);
        section->packButtons().first()->click();
        window.settle();
        EXPECT_LE(section->minimumSizeHint().width(), width);
        const QList<layout::Finding> found = layout::check(section);
        EXPECT_TRUE(found.isEmpty()) << layout::describe(found).toStdString();
        for (const QWidget* part : section->findChildren<QWidget*>()) {
            if (!part->isVisible())
                continue;
            EXPECT_LE(part->mapTo(section, QPoint(part->width(), 0)).x(), width)
                << part->metaObject()->className() << " reaches past the section";
        }
    }
}

} // namespace
