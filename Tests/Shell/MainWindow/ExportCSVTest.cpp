// "Export CSV…" on the window, offscreen with scripted prompts: the tabs that export, the save
// question, a cancel, the file written (what the table shows, in its order) and destinations
// that cannot be written.

#include "App/AppAction.h"
#include "Browser/SearchQuery.h"
#include "Shell/WindowSettings.h"
#include "Sidebar/SidebarFilter.h"
#include "Support/AtomicFile.h"
#include "Tables/CSVExport.h"
#include "Tables/TableRows.h"
#include "Tables/Views/MainTablePages.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"
#include "Widgets/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

using namespace pellimor;
using test::MainWindowHarness;
using test::TestEnv;

namespace {

// An unreadable or missing file gives "(unreadable)" instead of empty bytes, so it can never equal
// an expected export.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Makes the parent folders first. The ASSERT returns only from this helper, not from the calling
// test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A window over three catalogued libraries that are not on disk, whose names need quoting,
// with sizes and project lengths that make the tables' orders differ from the catalogue's.
class ExportCSVTest : public ::testing::Test {
protected:
    // The catalogue order is Alpha (1000), “Say "Cut", Café” (5000), “Old & New” (3000). Largest
    // first, the table shows Say, Old, Alpha instead, which is how a file written in catalogue
    // order would be caught.
    void SetUp() override {
        window.create();
        const QString media = window.plugDrive(QStringLiteral("Media"));
        const QString archive = window.plugDrive(QStringLiteral("Archive"));
        // Starts from the shared library record and overrides the first event's original size and
        // its first project's name and duration.
        const auto library = [](const QString& folder, const QString& name, const QString& drive, qint64 size,
                                const QString& project, double seconds) {
            LibraryInfo info =
                test::libraryRecord(QDir(folder).filePath(name + QStringLiteral(".fcpbundle")), drive);
            info.events[0].originalSize = size;
            info.events[0].projects[0].name = project;
            info.events[0].projects[0].duration = seconds;
            return info;
        };
        window.catalog().seed({.libraries = QList<LibraryInfo>{
                                   library(media, QStringLiteral("Alpha"), QStringLiteral("Media"), 1000,
                                           QStringLiteral("Rough"), 90.9),
                                   library(media, QStringLiteral("Say \"Cut\", Café"),
                                           QStringLiteral("Media"), 5000, QStringLiteral("Line\nFeed"), 12),
                                   library(archive, QStringLiteral("Old & New"), QStringLiteral("Archive"),
                                           3000, QStringLiteral("Final"), 0.5)}});
        window.show();
        window.prompts->questions.clear();
    }

    // Dereferenced without a check, so the window must hold a MainTablePages when this is called.
    MainTablePages& tables() const { return *window.content().findChild<MainTablePages*>(); }

    // "Export CSV…", and the export's end when it writes: encoding and writing run on a worker.
    void exportNow() {
        QSignalSpy exported(&tables(), &MainTablePages::exported);
        // Read before posting. With no scripted save file the save question ends as a cancel, and
        // no exported signal arrives, so waiting for one would only run to the timeout. A write
        // that fails still emits exported, which the blocked-destination test relies on.
        const bool asks = !window.prompts->saveFiles.isEmpty();
        window.post(AppAction::exportCSV());
        if (asks) {
            EXPECT_TRUE(test::waitUntil([&] { return !exported.isEmpty(); }));
        }
    }

    void exportOn(Mode mode) {
        window.content().setMode(mode);
        // The tab switch settles before the action is posted, so the export reads the new tab.
        window.drain();
        exportNow();
    }

    // The table's rows, as the window builds them for this tab now, as exported text, after
    // checking that they are the rows the table shows, in its order.
    QByteArray shownText(Mode mode) const {
        // The rows are rebuilt here from the same inputs the window uses: the libraries visible
        // under the sidebar, the applied search, its result and the stored date mode, along with
        // the tab's own sort.
        const WindowState& state = window.content().state();
        const TableRows::RowInputs in{SidebarFilter::visibleLibraries(window.catalog(), state.sidebar),
                                      SearchQuery(state.appliedSearch), state.searchResult,
                                      WindowSettings::read().dateMode};
        QStringList ids;
        for (const RowTableModel::Row& row : window.content().tableModel(mode)->rows())
            ids.append(row.id);
        QStringList built;
        QByteArray text;
        if (mode == Mode::libraries) {
            const QList<LibraryRow> rows = TableRows::libraryRows(window.catalog(), in, state.librarySort);
            for (const LibraryRow& row : rows)
                built.append(row.id);
            text = CSVExport::libraries(rows);
        } else {
            const QList<ProjectRow> rows = TableRows::projectRows(window.catalog(), in, state.projectSort);
            for (const ProjectRow& row : rows)
                built.append(row.id);
            text = CSVExport::projects(rows);
        }
        // A mismatch fails the test, but the text is still returned, so the file comparison that
        // follows also reports.
        EXPECT_EQ(built, ids);
        return text;
    }

    QString status() const { return window.catalog().status(); }

    MainWindowHarness window{QStringLiteral("export-csv")};
};

TEST_F(ExportCSVTest, otherTabsOnlySayWhichTabsExport) {
    for (const Mode mode : {Mode::browser, Mode::events, Mode::media, Mode::plugins, Mode::compare}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        // A status set in advance, so any message from the export shows up as a change.
        window.catalog().setStatus(QStringLiteral("Earlier"));
        exportOn(mode);
        EXPECT_EQ(status(), QStringLiteral("Export CSV works on the Libraries and Projects tabs."));
        // These tabs never reach the save question.
        EXPECT_TRUE(window.prompts->saveChoices.isEmpty());
    }
}

TEST_F(ExportCSVTest, cancellingTheSaveQuestionWritesNothing) {
    window.catalog().setStatus(QStringLiteral("Earlier"));
    exportOn(Mode::libraries);
    ASSERT_EQ(window.prompts->saveChoices.size(), 1);
    EXPECT_EQ(window.prompts->saveChoices[0].suggestedName, QStringLiteral("fcp-libraries.csv"));
    EXPECT_EQ(window.prompts->saveChoices[0].startFolder, QDir::homePath());
    // After a cancel the status is unchanged and the window has no export left running.
    EXPECT_EQ(status(), QStringLiteral("Earlier"));
    EXPECT_FALSE(QFileInfo::exists(QDir::home().filePath(QStringLiteral("fcp-libraries.csv"))));
    EXPECT_TRUE(window.content().isIdle());
}

TEST_F(ExportCSVTest, theFileHoldsWhatTheTableShowsInItsOrder) {
    const struct {
        Mode mode;
        const char* fileName;
        int sortColumn; // clicked once before exporting; -1: the table's own order
    } cases[] = {
        {Mode::libraries, "fcp-libraries.csv", -1}, // largest first
        {Mode::libraries, "fcp-libraries.csv", 0},  // by name
        {Mode::projects, "fcp-projects.csv", 0},    // by project name
    };
    const QString folder = TestEnv::freshDir(QStringLiteral("export-chosen"));
    QByteArray sizeOrder;
    for (const auto& c : cases) {
        // The trace joins the file name and the column, for example "fcp-libraries.csv-1" for the
        // table's own order.
        SCOPED_TRACE(c.fileName + std::to_string(c.sortColumn));
        window.content().setMode(c.mode);
        window.drain();
        if (c.sortColumn >= 0) {
            // One header click sorts by that column. The sort stays on the tab, so only a case's
            // own click decides its order.
            Q_EMIT window.content().table(c.mode)->horizontalHeader()->sectionClicked(c.sortColumn);
            window.drain();
        }
        // An earlier file at the chosen place is replaced whole.
        const QString path =
            QDir(folder).filePath(QStringLiteral("chosen ") + QString::fromLatin1(c.fileName));
        // 4096 bytes of 'x'. Any of them left over after the export would break the equality check
        // on the file's contents.
        writeFile(path, QByteArray(4096, 'x'));
        window.catalog().setStatus(QStringLiteral("Earlier"));
        window.prompts->saveChoices.clear();
        // Earlier choices are cleared, so each case checks exactly one save question.
        window.prompts->saveFiles = {path};
        exportNow();

        ASSERT_EQ(window.prompts->saveChoices.size(), 1);
        EXPECT_EQ(window.prompts->saveChoices[0].suggestedName, QString::fromLatin1(c.fileName));
        EXPECT_EQ(window.content().tableModel(c.mode)->rowCount(), 3);
        const QByteArray expected = shownText(c.mode);
        EXPECT_EQ(contents(path).toStdString(), expected.toStdString());
        // A short export leaves the status line as it was; only exports of at least
        // kLongExportRows rows report there.
        EXPECT_EQ(status(), QStringLiteral("Earlier"));
        if (c.mode == Mode::libraries && c.sortColumn < 0)
            sizeOrder = expected;
    }
    // The libraries largest first, their names quoted as written.
    const qsizetype say = sizeOrder.indexOf("\n\"Say \"\"Cut\"\", Caf\u00E9\",");
    const qsizetype old = sizeOrder.indexOf("\n\"Old & New\",");
    const qsizetype alpha = sizeOrder.indexOf("\n\"Alpha\",");
    EXPECT_GT(say, 0);
    EXPECT_LT(say, old);
    EXPECT_LT(old, alpha);
}

TEST_F(ExportCSVTest, aDestinationThatCannotBeWrittenSaysSoAndChangesNothing) {
    const QString folder = TestEnv::freshDir(QStringLiteral("export-blocked"));
    // Two places that cannot take the file: a path under a regular file, and a folder that has the
    // file's name and some content.
    const QString regularFile = QDir(folder).filePath(QStringLiteral("a file"));
    writeFile(regularFile, "keep me");
    const QString existingFolder = QDir(folder).filePath(QStringLiteral("fcp-libraries.csv"));
    writeFile(QDir(existingFolder).filePath(QStringLiteral("inside.txt")), "inside");

    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"under a regular file", QDir(regularFile).filePath(QStringLiteral("fcp-libraries.csv"))},
        {"an existing folder", existingFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The message the file writer gives for that place: it names the file and says that
        // an earlier version is unchanged.
        const Result<void> direct = AtomicFile::write(c.path, "probe");
        ASSERT_FALSE(direct.ok());
        EXPECT_TRUE(direct.error().startsWith(QStringLiteral("Couldn\u2019t save ")));
        EXPECT_TRUE(direct.error().endsWith(QStringLiteral("Any earlier version of the file is unchanged.")));

        window.catalog().setStatus(QStringLiteral("Earlier"));
        window.prompts->saveFiles = {c.path};
        window.content().setMode(Mode::libraries);
        window.drain();
        exportNow();
        EXPECT_EQ(status(), direct.error());

        EXPECT_EQ(contents(regularFile), QByteArray("keep me"));
        EXPECT_TRUE(QFileInfo(existingFolder).isDir());
        EXPECT_EQ(QDir(existingFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("inside.txt")});
        EXPECT_EQ(contents(QDir(existingFolder).filePath(QStringLiteral("inside.txt"))),
                  QByteArray("inside"));
        // The folder still holds only its two original entries, so neither the probe nor the
        // export left a file behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{QStringLiteral("a file"), QStringLiteral("fcp-libraries.csv")}));
    }
}

// Prompts whose save question does something while it is open, as a user could with another
// window, before it gives its answer.
class SaveMeanwhile final : public Prompts {
public:
    // Runs while the save question is open; answer is the path the question then returns.
    std::function<void()> meanwhile;
    QString answer;

    // Every other question is declined.
    std::optional<QString> confirm(const QString&, const QString&, const QList<Action>&, Style) override {
        return std::nullopt;
    }
    void tell(const QString&, const QString&) override {}
    std::optional<QStringList> chooseFolders(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseSaveFile(const QString&, const QString&, const QString&,
                                          const QString&) override {
        meanwhile();
        return answer;
    }
};

TEST_F(ExportCSVTest, theTabIsReadAgainOnceAPlaceIsChosen) {
    const auto prompts = std::make_shared<SaveMeanwhile>();
    prompts->answer =
        QDir(TestEnv::freshDir(QStringLiteral("export-moved"))).filePath(QStringLiteral("out.csv"));
    // Replaces the harness's scripted prompts for this window, so this class answers the save
    // question.
    window.content().setPrompts(prompts);

    // Libraries to Projects: the projects are written.
    prompts->meanwhile = [this] { window.content().setMode(Mode::projects); };
    QSignalSpy exported(&tables(), &MainTablePages::exported);
    // exportOn does not wait here, because it looks at the harness prompts, which have no save
    // file; the test waits with its own spy instead.
    exportOn(Mode::libraries);
    ASSERT_TRUE(test::waitUntil([&] { return !exported.isEmpty(); }));
    // Projects CSVs start with this header, so the file followed the tab that was showing when the
    // place was chosen, not the tab the export started on.
    EXPECT_TRUE(contents(prompts->answer).startsWith("Project,Event,"));

    // Projects to the browser: nothing is written, and the status line says why.
    QFile::remove(prompts->answer);
    prompts->meanwhile = [this] { window.content().setMode(Mode::browser); };
    exportOn(Mode::projects);
    EXPECT_FALSE(QFileInfo::exists(prompts->answer));
    EXPECT_EQ(status(), QStringLiteral("Export CSV works on the Libraries and Projects tabs."));
}

TEST_F(ExportCSVTest, aLongExportSaysSoWhileItRunsAndWhenItIsDone) {
    // Ten thousand projects: enough to be worth a word on the status line.
    const QString media = window.plugDrive(QStringLiteral("Media"));
    QList<LibraryInfo> libraries;
    // 100 libraries with 100 projects each makes 10,000 rows, which must reach kLongExportRows.
    for (int l = 0; l < 100; ++l) {
        LibraryInfo library = test::libraryRecord(
            QDir(media).filePath(QStringLiteral("Long %1.fcpbundle").arg(l)), QStringLiteral("Media"));
        ProjectInfo project = library.events[0].projects[0];
        library.events[0].projects.clear();
        for (int p = 0; p < 100; ++p) {
            project.name = QStringLiteral("Cut %1-%2").arg(l).arg(p);
            project.duration = p + 0.5;
            library.events[0].projects.append(project);
        }
        libraries.append(library);
    }
    const qsizetype rows = 100 * 100;
    ASSERT_GE(rows, MainTablePages::kLongExportRows);
    window.catalog().seed({.libraries = libraries});
    window.content().setMode(Mode::projects);
    // The table model has to hold all 10,000 rows and have finished building, or the export could
    // read a partial table.
    ASSERT_TRUE(test::waitUntil([&] {
        return window.content().tableModel(Mode::projects)->rowCount() == rows &&
               !tables().isBuilding(Mode::projects);
    }));

    const QString folder = TestEnv::freshDir(QStringLiteral("export-long"));
    writeFile(QDir(folder).filePath(QStringLiteral("a file")), "keep me");
    const struct {
        const char* what;
        QString path;
        bool written;
    } cases[] = {
        {"written", QDir(folder).filePath(QStringLiteral("all projects.csv")), true},
        {"under a regular file", QDir(folder).filePath(QStringLiteral("a file/all projects.csv")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList statuses;
        // Every status change during the export is recorded. The connection is dropped afterwards,
        // so the later status reads are not recorded.
        const QMetaObject::Connection watch =
            QObject::connect(&window.catalog(), &Catalog::statusChanged, [&] { statuses.append(status()); });
        window.prompts->saveFiles = {c.path};
        exportNow();
        QObject::disconnect(watch);
        ASSERT_FALSE(statuses.isEmpty());
        // The count is formatted with the current locale's grouping, for example "10,000" in an
        // English locale.
        EXPECT_EQ(statuses.first(),
                  QStringLiteral("Exporting %1 projects\u2026").arg(QLocale().toString(rows)));
        if (c.written) {
            EXPECT_EQ(statuses.last(), QStringLiteral("Exported %1 projects to \u201Call projects.csv\u201D.")
                                           .arg(QLocale().toString(rows)));
            EXPECT_EQ(contents(c.path).toStdString(), shownText(Mode::projects).toStdString());
        } else {
            // A failed long export ends on the writer's own message for that place, and the
            // regular file that is in the way keeps its contents.
            EXPECT_EQ(statuses.last(), AtomicFile::write(c.path, "probe").error());
            EXPECT_EQ(contents(QDir(folder).filePath(QStringLiteral("a file"))), QByteArray("keep me"));
        }
    }
}

} // namespace
