// The main window as editors meet it, in every look the layout check knows (its screens, the
// desktop's font in two sizes, plain and "Larger Text"), on the sample libraries and on a
// catalogue of long names and large figures: every tab, and the details of each library beside
// the browser, are looked at for cut texts and figures and for widgets outside the window.
//
// One process per screen runs the fonts and text sizes in a loop; the font's family is the
// test's parameter, so a family this machine does not have is skipped by name.

#include "App/AppSettings.h"
#include "App/Mode.h"
#include "Catalogue/Store/Catalog.h"
#include "Shell/Views/MainContent.h"
#include "Tests/Fixtures/SampleSet.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace pellimor::test {
namespace {

class WindowFit : public ::testing::TestWithParam<QString> {};

// The window as an editor leaves it: as large as the screen allows.
void fillScreen(MainWindowHarness& window) {
    QWidget* main = window.content().window();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    main->move(room.topLeft());
    main->resize(room.size() - (main->frameGeometry().size() - main->geometry().size()));
    window.drain();
}

void drain(MainWindowHarness& window) {
    window.drain();
    layout::drain(window.content().window());
}

// Every tab, then the details of each library beside the browser, at the look in force; the
// pictures (layout::keepPicture) named after `catalogue`.
void expectWhole(MainWindowHarness& window, const QString& catalogue, const layout::PlatformFont& font,
                 bool larger) {
    QWidget* main = window.content().window();
    // How each column is fitted beside the others is MainTablesColumnFitTest's: a delegate's
    // size hint leaves out the stars and badges it paints. Here a column is looked at for its
    // title and its figures.
    layout::Options options;
    options.columnSlack = std::numeric_limits<int>::max();
    const std::string look = layout::lookName(font, larger);
    const auto picture = [&](const QString& what) {
        layout::keepPicture(main, QStringLiteral("%1-%2-%3-%4%5")
                                      .arg(catalogue, what, font.family)
                                      .arg(font.points)
                                      .arg(larger ? QStringLiteral("-larger") : QString()));
    };
    for (const Mode mode : allModes()) {
        window.content().setMode(mode);
        drain(window);
        const QList<layout::Finding> found = layout::check(main, options);
        EXPECT_TRUE(found.isEmpty()) << rawValue(mode).toStdString() << ", " << look << ":"
                                     << layout::describe(found).toStdString();
        picture(rawValue(mode));
    }
    window.content().setMode(Mode::browser);
    window.content().setShowInspector(true);
    for (const LibraryInfo& library : window.catalog().libraries()) {
        window.content().setSelection(library.path);
        drain(window);
        const QList<layout::Finding> found = layout::check(main, options);
        EXPECT_TRUE(found.isEmpty()) << "details of " << library.name.toStdString() << ", " << look << ":"
                                     << layout::describe(found).toStdString();
        if (library.path == window.catalog().libraries().first().path)
            picture(QStringLiteral("Details"));
    }
    window.content().setSelection(std::nullopt);
    window.content().setShowInspector(false);
}

TEST_P(WindowFit, everyTabShowsWholeOnTheSampleLibraries) {
    if (!layout::lookHere(GetParam()))
        return;
    const fixtures::SampleSet::Result samples =
        fixtures::SampleSet::write(TestEnv::freshDir(QStringLiteral("samples")));
    layout::forEachPlatformFont(GetParam(), [&](const layout::PlatformFont& font) {
        MainWindowHarness window(QStringLiteral("window-fit"));
        const ScopedEnvironment volumes("TOVLIN_VOLUMES_ROOT", samples.volumesRoot);
        startOnSamples(window, samples);
        fillScreen(window);
        layout::forEachTextSize(
            [&](bool larger) { expectWhole(window, QStringLiteral("samples"), font, larger); });
    });
}

TEST_P(WindowFit, everyTabShowsWholeWithLongNamesAndLargeFigures) {
    if (!layout::lookHere(GetParam()))
        return;
    layout::forEachPlatformFont(GetParam(), [&](const layout::PlatformFont& font) {
        MainWindowHarness window(QStringLiteral("window-fit-long"));
        window.env.finalCut->setLocation(QStringLiteral("/Applications/Final Cut Pro.app"));
        window.env.finalCut->setVersion(QStringLiteral("10.8.1"));
        const QString volume = QStringLiteral("Client Archive Drive 2023–2025 (RAID 5)");
        QStringList opened;
        window.startWith(longCatalogue(window.plugDrive(volume), volume), {volume}, Mode::browser, opened);
        fillScreen(window);
        layout::forEachTextSize(
            [&](bool larger) { expectWhole(window, QStringLiteral("long"), font, larger); });
    });
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowFit, ::testing::ValuesIn(layout::platformFamilies()),
                         layout::familyName);

} // namespace
} // namespace pellimor::test
