#pragma once

// The windowed application offscreen for the main window's tests: private data folder,
// settings and volumes root, a fake mount watcher, scripted prompts, and a few ways to look
// at what the window shows.

#include "App/NotificationHub.h"
#include "Catalogue/Store/Catalog.h"
#include "Platform/Clock.h"
#include "Platform/Services.h"
#include "Platform/VolumesRoot.h"
#include "Shell/Views/AppMenuBar.h"
#include "Shell/Views/MainContent.h"
#include "Shell/Views/PellimorApp.h"
#include "Support/WorkPool.h"
#include "Tables/Views/RowTableModel.h"
#include "Tests/Fakes/FakeMountWatcher.h"
#include "Tests/Fakes/ScriptedPrompts.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Fixtures/SampleSet.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/ViewHarness.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/ColumnAutoFit.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QList>
#include <QStackedWidget>
#include <QStringList>
#include <QThreadPool>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace pellimor::test {

// A library bundle with one event holding `media` (original media files of 1000 bytes) and
// one project, written into `folder`; its path.
inline QString writeLibrary(const QString& folder, const QString& name, const QStringList& media = {}) {
    fixtures::LibraryBuilder library(name);
    fixtures::LibraryBuilder::Event& event = library.event(QStringLiteral("Day 1"));
    for (const QString& file : media)
        event.media(file, 1000);
    event.project(QStringLiteral("Main Edit")).clips(2);
    return library.write(folder);
}

// A catalogue record of a library that is not on disk.
inline LibraryInfo libraryRecord(const QString& path, const QString& volume,
                                 const QString& event = QStringLiteral("Day 1")) {
    LibraryInfo library;
    library.path = path;
    library.name = QFileInfo(path).completeBaseName();
    library.volumeName = volume;
    library.scannedAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    library.signature = QStringLiteral("1.0|@size|2.0");
    EventInfo info;
    info.name = event;
    info.originalSize = 1000;
    ProjectInfo project;
    project.name = QStringLiteral("Main Edit");
    info.projects.append(project);
    library.events.append(info);
    return library;
}

// A catalogue of long names and large figures on the drive `drive` (its folder under the volumes
// root) named `volume`: terabytes of media, six-digit counts, versions that need an update or are
// newer than the installed 10.8.1, frame sizes and rates, two copies of one library, plug-ins by
// the hundred thousand uses.
inline QList<LibraryInfo> longCatalogue(const QString& drive, const QString& volume) {
    const QStringList versions{QStringLiteral("10.4.10"), QStringLiteral("11.10.12"),
                               QStringLiteral("10.8.1")};
    QList<LibraryInfo> libraries;
    for (int n = 0; n < 6; ++n) {
        LibraryInfo library = libraryRecord(
            QDir(drive).filePath(
                QStringLiteral("Documentary – Rivers of the North, Episode %1 (Director’s Cut).fcpbundle")
                    .arg(n)),
            volume, QStringLiteral("Day %1 — Interviews with the fishermen of the upper valley").arg(n));
        library.fcpVersion = versions.at(n % versions.size());
        library.modified = QDateTime(QDate(2024, 9 + n % 4, 28), QTime(23, 59), Qt::UTC);
        // The first two are copies of one library.
        library.libraryIdentifier = QStringLiteral("5B9E2F10-%1").arg(n < 2 ? 0 : n);
        EventInfo& event = library.events[0];
        event.originalSize = qint64(n + 1) * 123'456'789'012'345;
        event.optimizedSize = 9'876'543'210'987;
        event.proxySize = 888'888'888'888;
        event.renderSize = 77'777'777'777;
        event.mediaFileCount = 654'321;
        event.linkedMediaCount = 234'567;
        event.brokenLinkCount = 123'456 * (n % 2);
        event.modified = library.modified;
        ProjectInfo& project = event.projects[0];
        project.name =
            QStringLiteral("Final Edit v%1 – colour graded, with subtitles in four languages").arg(n);
        project.format = QStringLiteral("4096×2160 23.976p");
        project.frameRate = 23.976;
        project.duration = 35'999.5;
        project.modified = library.modified;
        project.plugins = QList<PluginUse>{
            PluginUse{QStringLiteral("Effect"), QStringLiteral("Northern Lights Film Emulation Suite"),
                      QStringLiteral("Halation and Grain (Kodak 5219)"),
                      QStringLiteral("com.northernlights.filmemulation.halation"), 123'456}};
        libraries.append(library);
    }
    return libraries;
}

class MainWindowHarness {
public:
    explicit MainWindowHarness(const QString& hint = QStringLiteral("window"))
        : env(hint), volumes(TestEnv::freshDir(hint + QStringLiteral("-volumes"))),
          volumesRoot("TOVLIN_VOLUMES_ROOT", volumes), mountScope(FakeMountWatcher::services(mounts)) {}

    ~MainWindowHarness() {
        if (app) {
            // Background reads hand results back to the catalogue; let them land first.
            test::waitUntil([this] { return !app->catalog().isScanning(); }, "the scan's end");
            test::drain();
        }
        app.reset();
    }

    // The application with these arguments (after the program's path), not shown yet, its
    // catalogue open (loaded on a worker).
    void create(const QStringList& arguments = {}) {
        app = std::make_unique<PellimorApp>(QStringList{QStringLiteral("tovlin")} + arguments);
        content().setPrompts(prompts);
        ASSERT_TRUE(test::waitUntil([this] { return app->catalog().isOpen(); }));
    }
    // Shows the main window and lets its first appearance (and any question) run.
    void show() {
        app->showMainWindow();
        drain();
    }
    void start(const QStringList& arguments = {}) {
        create(arguments);
        show();
    }
    // The window shown at `mode` with `libraries` catalogued and the drives named plugged in, no
    // question left from its start, and the path of each library it opens in Final Cut Pro
    // appended to `opened` (which must outlive the window).
    void startWith(const QList<LibraryInfo>& libraries, const QStringList& drives, Mode mode,
                   QStringList& opened) {
        create();
        for (const QString& drive : drives)
            plugDrive(drive);
        catalog().seed({.libraries = libraries});
        show();
        prompts->questions.clear();
        catalog().setOpener([&opened](const LibraryInfo& library) { opened.append(library.path); });
        showMode(mode);
    }
    void showMode(Mode mode) {
        content().setMode(mode);
        drain();
    }

    MainContent& content() const { return app->mainContent(); }
    Catalog& catalog() const { return app->catalog(); }

    // Runs what the last change set off (test::drain), and waits until the window has nothing
    // left to build, no question still waiting to be shown and no column waiting for its fit
    // (which comes a moment after the change that asks for it; on a test's virtual clock, when
    // the test moves the time on).
    void drain() const {
        test::drain();
        if (!app)
            return;
        const bool timePasses = !dynamic_cast<VirtualClock*>(platform::services().clock.get());
        test::waitUntil(
            [this, timePasses] {
                if (content().isVisible() && !content().isIdle())
                    return false;
                if (!timePasses)
                    return true;
                const QList<ColumnAutoFit*> fitters = content().window()->findChildren<ColumnAutoFit*>();
                return std::none_of(fitters.cbegin(), fitters.cend(),
                                    [](const ColumnAutoFit* fitter) { return fitter->pending(); });
            },
            "the window to be idle");
        test::drain();
    }
    bool scanned() const {
        return test::waitUntil([this] { return !app->catalog().isScanning(); });
    }

    // A drive folder under this test's volumes root: "plugged in".
    QString plugDrive(const QString& name) const {
        const QString path = QDir(volumes).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    void post(const QString& name, const std::optional<QString>& object = std::nullopt) {
        NotificationHub::shared().post(name, object);
        drain();
    }

    // The text of one column of the table of `mode`, row by row.
    QStringList column(Mode mode, int column = 0) const {
        QStringList cells;
        const RowTableModel* model = content().tableModel(mode);
        for (int row = 0; row < model->rowCount(); ++row)
            cells.append(model->data(model->index(row, column), Qt::DisplayRole).toString());
        return cells;
    }
    QStringList sortedColumn(Mode mode, int column = 0) const {
        QStringList cells = this->column(mode, column);
        cells.sort();
        return cells;
    }
    // The page the detail column shows now (its object name).
    QString page() const {
        const auto* pages = content().findChild<QStackedWidget*>(QStringLiteral("contentPages"));
        return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
    }

    CatalogTestEnv env;
    const QString volumes;
    ScopedEnvironment volumesRoot;
    const std::shared_ptr<FakeMountWatcher> mounts = std::make_shared<FakeMountWatcher>();
    platform::ScopedServices mountScope;
    const std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    std::unique_ptr<PellimorApp> app;
};

// The main window on the sample libraries `samples` (their volumes root set by the caller) with
// the stand-in Final Cut Pro 10.8.1, shown and its scan of them done.
inline void startOnSamples(MainWindowHarness& window, const fixtures::SampleSet::Result& samples) {
    window.env.finalCut->setLocation(samples.finalCutApp);
    window.env.finalCut->setVersion(QStringLiteral("10.8.1"));
    window.start(
        {QStringLiteral("--scan"), samples.volumesRoot, samples.homeFolder + QStringLiteral("/Movies")});
    ASSERT_TRUE(test::waitUntil(
        [&] { return window.catalog().libraries().size() >= 5 && !window.catalog().isScanning(); },
        "the samples' scan", std::chrono::minutes(2)));
}

} // namespace pellimor::test
