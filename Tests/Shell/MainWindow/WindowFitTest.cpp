// The main window on the sample libraries as an editor meets it, on screens from a laptop's
// to a desktop's, with and without "Larger Text": every tab is looked at for cut texts, badly
// fitted columns and widgets outside the window.

#include "App/AppSettings.h"
#include "App/Mode.h"
#include "Catalogue/Store/Catalog.h"
#include "Shell/Views/MainContent.h"
#include "Shell/Views/MainWindow.h"
#include "Shell/Views/PellimorApp.h"
#include "Tests/Harness/EventLoop.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/ShotSetup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace pellimor::test {
namespace {

// Lets the window take in a change: at least `ms` of its event loop, and until no view waits
// for work it handed to a worker.
void settle(PellimorApp& app, int ms) {
    spin(ms);
    ASSERT_TRUE(waitUntil([&] { return app.mainContent().isIdle(); }));
}

TEST(WindowFit, everyTabOfTheMainWindowShowsWholeOnEveryScreen) {
    if (!layout::inScreenChild()) {
        layout::atScreenSizes(QStringLiteral("WindowFit.everyTabOfTheMainWindowShowsWholeOnEveryScreen"));
        return;
    }
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const fixtures::SampleSet::Result samples = shot::prepare(scratch.path());
    PellimorApp app(shot::scanningSamples(samples));
    ASSERT_TRUE(shot::showScanned(app, "WindowFit"));
    MainWindow& window = app.mainWindow();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The window as the editor leaves it: as large as the screen allows.
    window.move(room.topLeft());
    window.resize(room.size() - (window.frameGeometry().size() - window.geometry().size()));
    settle(app, 300);
    // The columns are judged by what their cells paint, in the columns' own test; a delegate's
    // size hint leaves out the stars and badges it draws, so only the titles are looked at here.
    layout::Options options;
    options.columnSlack = std::numeric_limits<int>::max();
    for (const bool larger : {false, true}) {
        AppSettings::setComfortable(larger);
        settle(app, 300);
        for (const Mode mode : allModes()) {
            app.mainContent().setMode(mode);
            settle(app, 400);
            const QList<layout::Finding> found = layout::check(&window, options);
            layout::keepPicture(&window, rawValue(mode) + (larger ? QStringLiteral("-larger") : QString()));
            EXPECT_TRUE(found.isEmpty()) << rawValue(mode).toStdString() << (larger ? " (Larger Text)" : "")
                                         << ":" << layout::describe(found).toStdString();
        }
        // The details of each library beside the browser.
        app.mainContent().setMode(Mode::browser);
        app.mainContent().setShowInspector(true);
        for (const LibraryInfo& library : app.catalog().libraries()) {
            app.mainContent().setSelection(library.path);
            settle(app, 250);
            const QList<layout::Finding> found = layout::check(&window, options);
            EXPECT_TRUE(found.isEmpty())
                << "details of " << library.name.toStdString() << (larger ? " (Larger Text)" : "") << ":"
                << layout::describe(found).toStdString();
        }
        app.mainContent().setSelection(std::nullopt);
    }
}

} // namespace
} // namespace pellimor::test
