// The main window's details column and status line on an editor's screens, offscreen: in every
// look (each screen in a child process of its own, the desktop's font in two sizes, with and
// without "Larger Text"), a library whose details hold long texts that cannot break (a plug-in
// named by a bare identifier, a deep folder) shows every line of its details whole, wrapped or
// shortened with "…", inside the column, and the status line shows its summary whole.

#include "App/AppSettings.h"
#include "Browser/Views/FolderLink.h"
#include "Shell/Views/DetailsPanel.h"
#include "Shell/Views/StatusLine.h"
#include "Tests/Harness/FitCases.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
using test::MainWindowHarness;
namespace layout = pellimor::test::layout;

namespace {

using test::fit::bareIdentifier;

// The details of a library of texts that cannot break, and the status line, in `font` at either
// text size.
void detailsAndStatusLine(const layout::PlatformFont& font) {
    MainWindowHarness window(QStringLiteral("panels-fit"));
    QString folder = window.plugDrive(QStringLiteral("Northwind Documentary Productions Archive"));
    for (const char* part : {"Clients", "Season Two Deliverables", "Final Conform Masters"})
        folder += QLatin1Char('/') + QLatin1String(part);
    QDir().mkpath(folder + QStringLiteral("/Episode 4.fcpbundle"));
    LibraryInfo library = test::libraryRecord(folder + QStringLiteral("/Episode 4.fcpbundle"),
                                              QStringLiteral("Northwind Documentary Productions Archive"));
    library.lastHost = bareIdentifier;
    library.events.first().name = bareIdentifier;
    library.events.first().projects.first().format = bareIdentifier;
    library.events.first().plugins = QList<PluginUse>{};
    library.events.first().projects.first().plugins = {
        PluginUse{QStringLiteral("Effect"), bareIdentifier, bareIdentifier,
                  QStringLiteral("~/Effects.localized/") + bareIdentifier + QStringLiteral(".moef"), 1}};
    QStringList opened;
    window.startWith({library}, {QStringLiteral("Northwind Documentary Productions Archive")},
                     Mode::libraries, opened);
    QWidget* main = window.content().window();
    main->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.content().setSelection(library.path);
    window.content().setShowInspector(true);
    window.drain();

    layout::forEachTextSize([&](bool larger) {
        // The plug-ins section is drawn once the catalogue has worked out the library's packs.
        ASSERT_TRUE(test::waitUntil([&] { return !window.catalog().isWorkingOutPlugins(); }));
        window.drain();
        ASSERT_TRUE(test::waitUntil([&] {
            return window.content().detailsPanel()->findChild<QWidget*>(QStringLiteral("libraryPlugins"));
        }));
        window.drain();
        DetailsPanel* details = window.content().detailsPanel();
        ASSERT_TRUE(details->isVisible());
        auto* scroll = details->findChild<QScrollArea*>(QStringLiteral("libraryDetail"));
        ASSERT_NE(scroll, nullptr);
        // Every part of the details can be reached: nothing lies past the column's right edge.
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        // The Folder link draws its own lines, shortened at their start (its size hint is the
        // whole path, which the checker would take for what it needs): its lines are measured
        // here instead.
        layout::Options options;
        options.skipObjectNames = {QStringLiteral("folderLink")};
        QList<layout::Finding> found = layout::check(details, options);
        found += layout::check(window.content().statusLine());
        const auto* link = details->findChild<FolderLink*>(QStringLiteral("folderLink"));
        ASSERT_NE(link, nullptr);
        for (const QString& line : link->shownLines())
            EXPECT_LE(link->fontMetrics().horizontalAdvance(line), link->width()) << line.toStdString();
        EXPECT_LE(link->mapTo(scroll->viewport(), QPoint(link->width(), 0)).x(), scroll->viewport()->width());
        EXPECT_TRUE(found.isEmpty()) << layout::lookName(font, larger)
                                     << layout::describe(found).toStdString();
        layout::keepPicture(main, QStringLiteral("details-%1-%2%3")
                                      .arg(font.family)
                                      .arg(font.points)
                                      .arg(larger ? QStringLiteral("-larger") : QString()));
    });
}

class PanelsFitScreenTest : public ::testing::TestWithParam<QString> {};

TEST_P(PanelsFitScreenTest, theDetailsAndTheStatusLine) {
    if (!layout::lookHere(GetParam()))
        return;
    layout::forEachPlatformFont(GetParam(),
                                [](const layout::PlatformFont& font) { detailsAndStatusLine(font); });
}

INSTANTIATE_TEST_SUITE_P(Fonts, PanelsFitScreenTest, ::testing::ValuesIn(layout::platformFamilies()),
                         layout::familyName);

} // namespace
