// The work behind the missing-files sheet, without a window: reading the broken links of the
// libraries asked for, the searches with their places, stops and closes, saving the list, the
// user's picks, and putting found files back.

#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Reader/LibraryReader.h"
#include "MissingFiles/MissingFiles.h"
#include "MissingFiles/MissingFilesController.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/FakeFinalCutApp.h"
#include "Tests/Fakes/RecordingFileManager.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/RereadCounter.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TreeListing.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace pellimor;
using fixtures::LibraryBuilder;
using test::CatalogTestEnv;
using test::TestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;

namespace {

// Each test runs with a fresh volumes folder, exported as TOVLIN_VOLUMES_ROOT, and a fresh HOME.
// Both are set for the fixture's lifetime and are declared before the catalogue, so the catalogue
// is built with them in place. The controller is held in a QPointer, so its self-deletion shows up
// as null.
class MissingControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue reads its media lists when it is made; that read lands before the test
        // gives it media of its own.
        test::drain();
    }

    // A test that leaves the controller open is still checked for a close that ends in deletion.
    // The drain afterwards lets pool work and queued events finish before the members are
    // destroyed.
    void TearDown() override {
        if (controller) {
            controller->close();
            EXPECT_TRUE(gone());
        }
        test::drain();
    }

    // Whether the controller has deleted itself. A deletion asked for outside the event loop (a
    // close() from the test itself) is carried out here, as the event loop would.
    bool gone() {
        // Each poll first delivers pending deferred deletes, then checks the pointer.
        return test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return controller.isNull();
        });
    }

    // A drive plugged in, and the catalogue told.
    QString plug(const QString& name) {
        const QString path = volumes + u'/' + name;
        QDir().mkpath(path);
        // Refreshes the catalogue's view of mounted drives, so places() and the online checks see
        // the new folder.
        catalog->recordMounted();
        return path;
    }
    // Room on a drive for copies into its libraries.
    void roomOn(const QString& drive) {
        // Widens to 64 bits before shifting, because 400 << 30 does not fit in a 32-bit int. The
        // two byte counts are 400 GiB and 200 GiB.
        env.volumes->setCapacity(drive,
                                 platform::VolumeFacts::Capacity{qint64(400) << 30, qint64(200) << 30});
    }
    void unplug(const QString& path) {
        // Removes the folder, then refreshes the catalogue's drive list, as plug() does.
        ASSERT_TRUE(QDir(path).removeRecursively());
        catalog->recordMounted();
    }

    // A library with one event whose links point at `targets`, written into `folder` and
    // catalogued with its media list.
    LibraryInfo library(const QString& name, const QString& folder, const QStringList& targets,
                        const QStringList& media = {}) {
        LibraryBuilder builder(name);
        LibraryBuilder::Event& event = builder.event(QStringLiteral("Day 1"));
        // Each link is named after its target's file name, e.g. "x.mov" for "/Volumes/Old/x.mov".
        // That name is what the searches match on.
        for (const QString& target : targets)
            event.mediaLink(QFileInfo(target).fileName(), target);
        for (const QString& file : media)
            event.media(file, 1000);
        const QString path = builder.write(folder);
        QList<MediaEntry> entries;
        // Reads the written library back. This fills entries with its media.
        LibraryInfo read = LibraryReader::read(path, LibraryReader::signature(path), entries);
        // The volume name is the folder's last component, e.g. "A". The drive filter later matches
        // on it.
        read.volumeName = QFileInfo(folder).fileName();
        // The new library is appended to the existing list before seeding, so libraries added by
        // earlier calls are kept.
        QList<LibraryInfo> all = catalog->libraries();
        all.append(read);
        catalog->seed({.libraries = all});
        // Media rows are extended the same way, each tagged with its library's path, and seeded in
        // a second call.
        QList<Catalog::MediaEntry2> rows = catalog->media();
        for (const MediaEntry& entry : entries)
            rows.append({read.path, entry});
        catalog->seed({.media = rows});
        return read;
    }

    void open(const QList<LibraryInfo>& libraries) {
        // The controller is created with new and deletes itself after close(). The QPointer turns
        // null when that happens.
        controller = new MissingFilesController(*catalog, MissingRequest(libraries));
        controller->start();
        // Loading must still be true right after start(), so reading does not complete inside that
        // call.
        ASSERT_TRUE(state().loading);
        ASSERT_TRUE(test::waitUntil([&] { return !state().loading; }));
    }
    const MissingSheetState& state() const { return controller->state(); }

    // Starts a search and waits for it to complete.
    bool search() {
        // The spy exists before find(), so a finish signal that arrives quickly is still caught.
        const QSignalSpy finished(controller, &MissingFilesController::searchFinished);
        controller->find();
        // Returns false when find() did not start a search, without waiting.
        return state().searching && test::waitUntil([&] { return !finished.isEmpty(); });
    }

    QStringList found(const QString& name) const { return state().found.value(name); }

    // Asks for a repair in `mode`, confirms it and waits until it has ended (note set).
    bool repair(MissingFiles::RepairMode mode) {
        const QSignalSpy finished(controller, &MissingFilesController::repairFinished);
        // answerRepair is called only when a question was actually asked.
        const bool asked = controller->askRepair(mode).has_value();
        if (asked)
            controller->answerRepair(true);
        return asked && state().working && test::waitUntil([&] { return !finished.isEmpty(); });
    }

    bool refreshed(const QString& name) const {
        // Polls the catalogue's status message until it begins with, for example, "Film
        // refreshed.".
        return test::waitUntil(
            [&] { return catalog->status().startsWith(name + QStringLiteral(" refreshed.")); });
    }
    QString repairLog() const { return catalog->dir() + QStringLiteral("/repair-log.txt"); }

    CatalogTestEnv env{QStringLiteral("missing-controller")};
    const QString volumes = TestEnv::freshDir(QStringLiteral("missing-volumes"));
    test::ScopedEnvironment volumesRoot{"TOVLIN_VOLUMES_ROOT", volumes};
    // The canonical form makes home match the resolved paths that the search reports.
    const QString home = QFileInfo(TestEnv::freshDir(QStringLiteral("missing-home"))).canonicalFilePath();
    test::ScopedEnvironment homeScope{"HOME", home};
    std::unique_ptr<Catalog> catalog = env.makeCatalog();
    QPointer<MissingFilesController> controller;
};

TEST_F(MissingControllerTest, readsTheLibrariesThatAreOnlineAndCountsTheOthers) {
    const QString a = plug(QStringLiteral("A"));
    const LibraryInfo film = library(QStringLiteral("Film"), a, {"/Volumes/Old/x.mov", "/Volumes/Old/y.mov"});
    LibraryInfo away = film;
    away.path = volumes + QStringLiteral("/Gone/Away.fcpbundle");
    away.name = QStringLiteral("Away");
    LibraryInfo away2 = away;
    away2.path = volumes + QStringLiteral("/Gone/Away 2.fcpbundle");

    // Two rows come from Film's two links. The library on the absent "Gone" drive is counted as
    // skipped, not read.
    open({away, film});
    EXPECT_EQ(state().all.size(), 2);
    EXPECT_EQ(state().skipped, 1);
    EXPECT_TRUE(MissingSheet::summary(state()).endsWith(
        QStringLiteral(" 1 library is on drives that aren't connected and could not be read.")));
    // The first controller must be gone before open() replaces the pointer.
    controller->close();
    ASSERT_TRUE(gone());

    // With both libraries offline, nothing is listed, the summary uses the plural, and there is
    // nothing to search for.
    open({away, away2});
    EXPECT_TRUE(state().all.isEmpty());
    EXPECT_EQ(
        MissingSheet::summary(state()),
        QStringLiteral("No missing files in the libraries listed. 2 libraries are on drives that aren't "
                       "connected and could not be read."));
    EXPECT_FALSE(MissingSheet::canFind(state()));
}

TEST_F(MissingControllerTest, theCatalogueAloneWalksNothing) {
    const QString a = plug(QStringLiteral("A"));
    const LibraryInfo film = library(QStringLiteral("Film"), a, {"/Volumes/Old/Shoot/clip.mov"});
    // The catalogue knows a copy inside another library; the home folder holds one too, unticked.
    const LibraryInfo other = library(QStringLiteral("Other"), a, {}, {QStringLiteral("clip.mov")});
    // Home holds a copy, but it is never ticked, so only the catalogue is consulted.
    FixtureFiles::writeRandom(home + "/Movies/clip.mov", 10);
    open({film});
    ASSERT_TRUE(search());
    EXPECT_EQ(state().searchedIn, QStringList{"Tovlin's catalogue"});
    // The catalogue's hit is built as library path, then event, then "Original Media", then the
    // file name.
    EXPECT_EQ(found("clip.mov"), QStringList{other.path + "/Day 1/Original Media/clip.mov"});
    // Progress stays empty because no folder is walked.
    EXPECT_TRUE(state().progress.isEmpty());
    EXPECT_TRUE(state().note->startsWith(QStringLiteral("1 of 1 found by name; ")));
}

TEST_F(MissingControllerTest, withTheCatalogueOffOnlyTheTickedPlacesAreSearched) {
    const QString a = plug(QStringLiteral("A"));
    const LibraryInfo film = library(QStringLiteral("Film"), a, {"/Volumes/Old/clip.mov"});
    library(QStringLiteral("Other"), a, {}, {QStringLiteral("clip.mov")});
    const QString folder = QFileInfo(TestEnv::freshDir(QStringLiteral("missing-folder"))).canonicalFilePath();
    FixtureFiles::writeRandom(home + "/Movies/clip.mov", 10);
    FixtureFiles::writeRandom(folder + "/clip.mov", 10);
    open({film});
    // Home is ticked after the folder is added, yet it is listed first below.
    controller->setUseCatalog(false);
    controller->addFolders({folder});
    controller->setChosen(home, true);
    ASSERT_TRUE(search());
    // In the order of the places, whatever the order of the ticks.
    EXPECT_EQ(state().searchedIn, (QStringList{home, folder}));
    EXPECT_EQ(found("clip.mov"), (QStringList{home + "/Movies/clip.mov", folder + "/clip.mov"}));
}

TEST_F(MissingControllerTest, theCataloguesCandidatesComeFirstAndTheWalksDictionaryStands) {
    const QString a = plug(QStringLiteral("A"));
    const LibraryInfo film =
        library(QStringLiteral("Film"), a, {"/Volumes/Old/clip.mov", "/Volumes/Old/b.mov"});
    const LibraryInfo other = library(QStringLiteral("Other"), a, {}, {QStringLiteral("clip.mov")});
    const QString catalogued = other.path + "/Day 1/Original Media/clip.mov";
    for (int i = 0; i < 5; ++i)
        FixtureFiles::writeRandom(home + QStringLiteral("/Card %1/clip.mov").arg(i), 10);
    FixtureFiles::writeRandom(home + "/b.mov", 10);
    open({film});
    controller->setChosen(home, true);

    QList<MissingFiles::Found> seen;
    // The connection goes with this frame; the close after the test emits changes too.
    const QObject frame;
    QObject::connect(controller, &MissingFilesController::changed, &frame, [&] {
        // Records each distinct found map while searching is true.
        if (controller->state().searching && (seen.isEmpty() || seen.last() != controller->state().found))
            seen.append(controller->state().found);
    });
    ASSERT_TRUE(search());
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(seen.first().isEmpty()) << "a search starts from nothing";
    // The catalogue's candidate arrives on its own, before any walk result.
    EXPECT_EQ(seen.at(1), (MissingFiles::Found{{"clip.mov", {catalogued}}}));
    // 6 = 1 catalogued copy + 5 card copies. The catalogued one stays first after the walk's
    // results are merged.
    EXPECT_EQ(found("clip.mov").size(), 6);
    EXPECT_EQ(found("clip.mov").first(), catalogued);
    EXPECT_EQ(found("b.mov"), QStringList{home + "/b.mov"});
    EXPECT_EQ(state().searchedIn, (QStringList{"Tovlin's catalogue", home}));
}

TEST_F(MissingControllerTest, aDriveFilterNarrowsTheCountsTheNoteTheSearchAndTheList) {
    const LibraryInfo film =
        library(QStringLiteral("Film"), plug(QStringLiteral("A")), {"/Volumes/Old/a.mov"});
    const LibraryInfo trip = library(QStringLiteral("Trip"), plug(QStringLiteral("B")),
                                     {"/Volumes/Old/b.mov", "/Volumes/Old/c.mov"});
    FixtureFiles::writeRandom(home + "/a.mov", 10);
    FixtureFiles::writeRandom(home + "/b.mov", 10);
    open({film, trip});
    // Two drives give three choices.
    ASSERT_EQ(MissingSheet::driveChoices(state()).size(), 3);
    controller->setDrive(QStringLiteral("B"));
    controller->setChosen(home, true);
    ASSERT_TRUE(search());
    // With drive B chosen, only b.mov and c.mov are looked for.
    EXPECT_FALSE(state().found.contains("a.mov")) << "only the drive's files are looked for";
    EXPECT_EQ(found("b.mov"), QStringList{home + "/b.mov"});
    EXPECT_EQ(MissingSheet::counts(state(), controller->files()).hits, 1);
    // "1 of 2" counts only drive B's two links, not all three.
    EXPECT_TRUE(state().note->startsWith(QStringLiteral("1 of 2 found by name; 0 of them are strong")))
        << state().note->toStdString();

    const QString saved =
        TestEnv::freshDir(QStringLiteral("missing-save")) + QStringLiteral("/B - missing files.txt");
    controller->save(saved);
    // The note names only the file, not its folder.
    EXPECT_EQ(state().note, QStringLiteral("Saved the list to B - missing files.txt."));
    QStringList written = QString::fromUtf8(test::readAll(saved)).split(u'\n');
    // The expected text is built from the rows the filter leaves, plus the found, searched and
    // picked state.
    QStringList expected =
        MissingFiles::report(controller->files(), state().found, state().searchedIn, state().picked)
            .split(u'\n');
    // The heading carries the day; the rest is the list of the rows shown.
    written.removeFirst();
    expected.removeFirst();
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(written.join(u'\n').contains(QStringLiteral("a.mov")));
}

TEST_F(MissingControllerTest, everySearchForgetsThePicksAndHasAStopFlagOfItsOwn) {
    const LibraryInfo film =
        library(QStringLiteral("Film"), plug(QStringLiteral("A")), {"/Volumes/Old/a.mov"});
    FixtureFiles::writeRandom(home + "/a.mov", 10);
    open({film});
    controller->setChosen(home, true);
    ASSERT_TRUE(search());
    const MissingFile file = state().all.first();
    controller->setPick(file.id(), home + "/a.mov");
    EXPECT_EQ(MissingSheet::choice(state(), file).match->kind, MissingFiles::Match::Kind::chosenByUser);

    // Stop right after the start: the walk ends at once and the note says so.
    const std::shared_ptr<MissingFiles::Stop> before = state().stop;
    const QSignalSpy finished(controller, &MissingFilesController::searchFinished);
    controller->find();
    // Starting a search clears the picks at once, before the walk ends.
    EXPECT_TRUE(state().picked.isEmpty());
    EXPECT_NE(state().stop, before);
    controller->stop();
    EXPECT_TRUE(state().stop->requested());
    // Each search has its own Stop object. Stopping the new one leaves the old one unrequested.
    EXPECT_FALSE(before->requested());
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_TRUE(state().note->startsWith(QStringLiteral("Stopped early. "))) << state().note->toStdString();

    ASSERT_TRUE(search());
    // The next search starts with a fresh, unrequested flag, and its note has no "Stopped early."
    // prefix.
    EXPECT_FALSE(state().stop->requested());
    EXPECT_FALSE(state().note->startsWith(QStringLiteral("Stopped early. ")));
}

TEST_F(MissingControllerTest, drivesThatGoBeforeTheSearch) {
    const QString a = plug(QStringLiteral("A"));
    const QString c = plug(QStringLiteral("C"));
    const LibraryInfo film = library(QStringLiteral("Film"), a, {"/Volumes/Old/a.mov"});
    const LibraryInfo trip = library(QStringLiteral("Trip"), c, {"/Volumes/Old/c.mov"});
    FixtureFiles::writeRandom(c + "/Footage/a.mov", 10);
    open({film, trip});
    ASSERT_EQ(state().all.size(), 2);
    controller->setChosen(c, true);
    // Ticking drive C is counted among three places.
    EXPECT_EQ(controller->places().size(), 3);

    // Drive C goes, with a library that was read and a place that was ticked: the place is not
    // walked, the rows stay, and the search completes.
    unplug(c);
    // Unplugging C drops its place, taking the count from 3 to 2.
    EXPECT_EQ(controller->places().size(), 2);
    ASSERT_TRUE(search());
    EXPECT_EQ(state().searchedIn, QStringList{"Tovlin's catalogue"});
    // Trip's row stays even though its drive is gone.
    EXPECT_EQ(state().all.size(), 2);
    EXPECT_EQ(*state().note,
              QStringLiteral("None of the 2 missing files were found in the places searched."));
}

TEST_F(MissingControllerTest, searchingChangesNothingOnDisk) {
    const QString a = plug(QStringLiteral("A"));
    const LibraryInfo film = library(QStringLiteral("Film"), a, {"/Volumes/Old/a.mov", "/Volumes/Old/b.mov"});
    // 200 same-named copies give the walk many matches to find.
    for (int i = 0; i < 200; ++i)
        FixtureFiles::writeRandom(home + QStringLiteral("/Card %1/a.mov").arg(i), 10);
    const QStringList drive = test::treeListing(a);
    const QStringList places = test::treeListing(home);
    open({film});
    controller->setChosen(home, true);
    controller->setChosen(a, true);
    ASSERT_TRUE(search());
    EXPECT_EQ(test::treeListing(a), drive);
    EXPECT_EQ(test::treeListing(home), places);

    const QSignalSpy finished(controller, &MissingFilesController::searchFinished);
    // A search stopped right away must leave disk untouched too.
    controller->find();
    controller->stop();
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_EQ(test::treeListing(a), drive);
    EXPECT_EQ(test::treeListing(home), places);

    // Closed during a search: what the walk still brings is dropped, and the work goes when it
    // has ended.
    controller->find();
    // The spy is made after find(), so it counts only signals emitted from close() onwards.
    const QSignalSpy changes(controller, &MissingFilesController::changed);
    controller->close();
    // Closing requests the running search's stop.
    EXPECT_TRUE(state().stop->requested());
    ASSERT_TRUE(gone());
    // Nothing the walk still delivers is published after close.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(test::treeListing(a), drive);
    EXPECT_EQ(test::treeListing(home), places);
}

TEST_F(MissingControllerTest, theWalkReportsItsProgress) {
    const LibraryInfo film =
        library(QStringLiteral("Film"), plug(QStringLiteral("A")), {"/Volumes/Old/a.mov"});
    const QString folder = QFileInfo(TestEnv::freshDir(QStringLiteral("missing-many"))).canonicalFilePath();
    // 70 folders × 100 empty files = 7000 files, plus the 70 folders themselves, gives the 7070
    // entries counted below.
    for (int i = 0; i < 70; ++i)
        for (int j = 0; j < 100; ++j)
            FixtureFiles::writeBytes(folder + QStringLiteral("/f%1/%2.bin").arg(i).arg(j), QByteArray());
    open({film});
    controller->setUseCatalog(false);
    controller->addFolders({folder});
    QStringList reports;
    const QObject frame; // the connection goes with this frame
    QObject::connect(controller, &MissingFilesController::changed, &frame, [&] {
        // Records each distinct progress text, skipping empty ones and repeats.
        if (!state().progress.isEmpty() && (reports.isEmpty() || reports.last() != state().progress))
            reports.append(state().progress);
    });
    ASSERT_TRUE(search());
    // 7070 entries: a report after 3000 and after 6000.
    ASSERT_EQ(reports.size(), 2) << reports.join(" | ").toStdString();
    for (const QString& report : reports)
        EXPECT_TRUE(report.contains(QStringLiteral(" files checked · ") + folder + QStringLiteral("/f")))
            << report.toStdString();
}

TEST_F(MissingControllerTest, aSaveWritesOnlyTheChosenFileWholeOrNotAtAll) {
    const LibraryInfo film =
        library(QStringLiteral("Film"), plug(QStringLiteral("A")), {"/Volumes/Old/a.mov"});
    open({film});
    const QString folder = TestEnv::freshDir(QStringLiteral("missing-saves"));
    const QString path = folder + QStringLiteral("/Film - missing files.txt");
    // The old file is longer than the new list, so a leftover tail would show if the new list were
    // written over it in place.
    test::writeFile(path,
                    "an older list, longer than the new one will be ......................................"
                    "................................................................................");
    controller->save(path);
    EXPECT_EQ(state().note, QStringLiteral("Saved the list to Film - missing files.txt."));
    // The last row ends with the link's old target.
    EXPECT_TRUE(
        QString::fromUtf8(test::readAll(path)).endsWith(QStringLiteral("was at: /Volumes/Old/a.mov\n")));
    // Only the chosen file is left in the folder, with no temporary or backup files beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Film - missing files.txt"});

    // A place that cannot take the file: the note says why, the error log has one line without a
    // path, and what stood there is left as it was.
    const bool wasHeadless = ErrorLog::headless();
    // With headless off, a failure is written to the error log. The previous setting is restored
    // right after the call.
    ErrorLog::setHeadless(false);
    const QString taken = folder + QStringLiteral("/missing files.txt");
    // The chosen name is a directory holding keep.txt, so the save cannot take its place.
    test::writeFile(taken + "/keep.txt", "mine");
    const QStringList before = test::treeListing(taken);
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    controller->save(taken);
    ErrorLog::setHeadless(wasHeadless);
    // The user has just chosen the file: the note and the log line give the system's reason,
    // each once, and neither repeats the path.
    ASSERT_TRUE(state().note);
    const QString note = *state().note;
    const QString head = QStringLiteral("Couldn't save the list: ");
    EXPECT_TRUE(note.startsWith(head)) << note.toStdString();
    // The reason is whatever follows the fixed heading.
    const QString reason = note.mid(head.size());
    EXPECT_FALSE(reason.isEmpty() || reason.contains(QStringLiteral("save"), Qt::CaseInsensitive) ||
                 reason.contains(folder) || reason.contains(QStringLiteral("missing files.txt")))
        << note.toStdString();
    EXPECT_EQ(test::treeListing(taken), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
    const QStringList log = test::lines(ErrorLog::url());
    // The failed save wrote exactly one log line.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(
        log.first().endsWith(QStringLiteral(" ERROR missing-files: The list could not be saved: ") + reason))
        << log.first().toStdString();
    EXPECT_FALSE(log.first().contains(folder)) << log.first().toStdString();

    // Headless, the failure is only in the note.
    ErrorLog::setHeadless(true);
    controller->save(taken);
    ErrorLog::setHeadless(wasHeadless);
    // A headless failure adds no line, so the log still holds just the earlier one.
    EXPECT_EQ(test::lines(ErrorLog::url()).size(), 1);
}

TEST_F(MissingControllerTest, aFoundFileOpensAndShowsInTheFileManager) {
    const auto files = std::make_shared<test::RecordingFileManager>();
    // The recording file manager is installed for this test only.
    const platform::ScopedServices scope(test::RecordingFileManager::services(files));
    const LibraryInfo film =
        library(QStringLiteral("Film"), plug(QStringLiteral("A")), {"/Volumes/Old/a.mov"});
    open({film});
    controller->quickLook(home + "/a.mov");
    EXPECT_EQ(files->opened, QStringList{home + "/a.mov"});
    // The found file is handed to the file manager. No in-app preview is set.
    EXPECT_FALSE(state().previewURL.has_value());
    controller->reveal(film.path);
    EXPECT_EQ(files->revealed, QStringList{film.path});
}

TEST_F(MissingControllerTest, aRepairStartsOnlyFromAConfirmedQuestionAfterACompletedSearch) {
    const QString a = plug(QStringLiteral("A"));
    const LibraryInfo film = library(QStringLiteral("Film"), a, {"/Volumes/Old/a.mov", "/Volumes/Old/b.mov"});
    FixtureFiles::writeRandom(home + "/a.mov", 100);
    const QString link = film.path + "/Day 1/Original Media/a.mov";
    // Counts how many times Film is read again.
    const test::RereadCounter rereads(*catalog, film.name);
    open({film});
    controller->setChosen(home, true);
    // A repair question is refused before any search has completed.
    EXPECT_FALSE(controller->askRepair(MissingFiles::RepairMode::copy)) << "no search has completed";
    EXPECT_FALSE(state().pendingRepair);

    const QSignalSpy finished(controller, &MissingFilesController::searchFinished);
    controller->find();
    // It is refused while a search is running, too.
    EXPECT_FALSE(controller->askRepair(MissingFiles::RepairMode::copy)) << "while a search runs";
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));

    // Asked and cancelled: nothing waits any more and nothing changed.
    const QStringList before = test::treeListing(a);
    const std::optional<MissingSheet::RepairQuestion> asked =
        controller->askRepair(MissingFiles::RepairMode::copy);
    ASSERT_TRUE(asked);
    // Only a.mov was found, so the question counts one file.
    EXPECT_EQ(asked->title, QStringLiteral("Copy 1 found file into the library?"));
    EXPECT_EQ(asked->button, QStringLiteral("Copy Into Library"));
    EXPECT_EQ(state().pendingRepair, MissingFiles::RepairMode::copy);
    controller->answerRepair(false);
    EXPECT_FALSE(state().pendingRepair);
    EXPECT_FALSE(state().working);
    // Had a repair started, its work on the pool and what it hands back would have run by now.
    test::drain();
    EXPECT_EQ(test::treeListing(a), before);
    EXPECT_FALSE(QFileInfo::exists(repairLog()));
    // An answer without a question does nothing either.
    controller->answerRepair(true);
    EXPECT_FALSE(state().working);

    // Confirmed: the engine puts the file back, the library is read again once, and the list is
    // read afresh, keeping what was found for the row still broken.
    controller->setSelection({state().all.first().id()});
    ASSERT_TRUE(repair(MissingFiles::RepairMode::link));
    // Link mode turns the library's media entry into a symlink to the found file.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), home + "/a.mov");
    EXPECT_EQ(test::lines(repairLog()).size(), 3);
    EXPECT_TRUE(state().note->startsWith(QStringLiteral("Repaired 1 link. "))) << state().note->toStdString();
    // The selection is cleared after the repair.
    EXPECT_TRUE(state().selection.isEmpty());
    ASSERT_EQ(state().all.size(), 1);
    // The list is read afresh, so only b.mov is still broken, and what was found for a.mov is
    // kept.
    EXPECT_EQ(state().all.first().name, QStringLiteral("b.mov"));
    EXPECT_EQ(state().found.value("a.mov"), QStringList{home + "/a.mov"});
    EXPECT_FALSE(state().working);
    ASSERT_TRUE(refreshed(film.name));
    // The library is read again exactly once.
    EXPECT_EQ(rereads.count(), 1);
}

TEST_F(MissingControllerTest, closingDuringARepairStopsNeitherTheRepairNorItsLogNorTheReread) {
    const QString a = plug(QStringLiteral("A"));
    const LibraryInfo film = library(QStringLiteral("Film"), a, {"/Volumes/Old/a.mov"});
    // Room on drive A lets the copy go ahead.
    roomOn(a);
    const QByteArray content = FixtureFiles::randomBytes(5000, 7);
    FixtureFiles::writeBytes(home + "/a.mov", content);
    const test::RereadCounter rereads(*catalog, film.name);
    open({film});
    controller->setChosen(home, true);
    ASSERT_TRUE(search());
    ASSERT_TRUE(controller->askRepair(MissingFiles::RepairMode::copy));
    controller->answerRepair(true);
    ASSERT_TRUE(state().working);
    controller->close();
    // close() does not delete the controller while a repair is working. Deletion waits until the
    // repair ends.
    EXPECT_FALSE(controller.isNull()) << "the repair is still under way";
    ASSERT_TRUE(gone());

    const QString copied = film.path + "/Day 1/Original Media/a.mov";
    // A copy repair leaves a real file, not a symlink, with the same bytes, and the source file is
    // left unchanged.
    EXPECT_FALSE(QFileInfo(copied).isSymLink());
    EXPECT_EQ(test::readAll(copied), content);
    EXPECT_EQ(test::readAll(home + "/a.mov"), content);
    const QStringList log = test::lines(repairLog());
    ASSERT_EQ(log.size(), 3);
    // The repair log's first line tags the entry and ends with the copied path.
    EXPECT_TRUE(log.at(0).endsWith(QStringLiteral("  COPIED INTO LIBRARY  ") + copied))
        << log.at(0).toStdString();
    ASSERT_TRUE(refreshed(film.name));
    EXPECT_EQ(rereads.count(), 1);
}

TEST_F(MissingControllerTest, whatARepairMeetsAfterTheQuestion) {
    const QString a = plug(QStringLiteral("A"));
    const LibraryInfo film = library(QStringLiteral("Film"), a, {"/Volumes/Old/a.mov", "/Volumes/Old/b.mov"});
    FixtureFiles::writeRandom(home + "/a.mov", 100);
    FixtureFiles::writeRandom(home + "/b.mov", 100);
    roomOn(a);
    // A fake editing app is installed for the scope's lifetime, so the repair can check whether it
    // is running.
    const auto app = test::FakeFinalCutApp::installed(TestEnv::root() + "/Final Cut Pro.app", "11.0");
    const test::ScopedFinalCutApp scope(app);
    const test::RereadCounter rereads(*catalog, film.name);
    open({film});
    controller->setChosen(home, true);
    ASSERT_TRUE(search());
    const QStringList before = test::treeListing(a);

    // Final Cut Pro running: nothing is touched, and the note says why.
    app->setRunning({412});
    ASSERT_TRUE(repair(MissingFiles::RepairMode::copy));
    // Nothing was copied, the size reads "Zero KB", and the reason is given on its own line.
    EXPECT_EQ(state().note,
              QStringLiteral("Copied 0 files into the library (Zero KB).\nSkipped: Final Cut Pro is "
                             "running. Quit it first."));
    EXPECT_EQ(test::treeListing(a), before);
    EXPECT_EQ(state().all.size(), 2);
    // A repair that touched nothing triggers no reread.
    EXPECT_EQ(rereads.count(), 0);
    app->setRunning({});

    // A found file that goes while the question is open is skipped; the library, forgotten by
    // the catalogue before the repair came back, is not read again, and the list read afresh
    // covers it all the same.
    ASSERT_TRUE(controller->askRepair(MissingFiles::RepairMode::copy));
    ASSERT_TRUE(QFile::remove(home + "/b.mov"));
    const QSignalSpy finished(controller, &MissingFilesController::repairFinished);
    controller->answerRepair(true);
    // The catalogue forgets Film after the answer, before the repair comes back.
    catalog->forget(film);
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_TRUE(state().note->startsWith(QStringLiteral("Copied 1 file into the library (")));
    EXPECT_TRUE(state().note->endsWith(QStringLiteral("\nSkipped: b.mov: the found file is gone")))
        << state().note->toStdString();
    EXPECT_EQ(test::lines(repairLog()).size(), 3);
    ASSERT_EQ(state().all.size(), 1);
    // The list is still read afresh for Film, leaving b.mov as the one broken row.
    EXPECT_EQ(state().all.first().name, QStringLiteral("b.mov"));
    // The drain lets any queued reread run, so the zero count below is final.
    test::drain();
    EXPECT_EQ(rereads.count(), 0);
}

TEST_F(MissingControllerTest, aPickMustBeOneOfTheFoundFiles) {
    const LibraryInfo film =
        library(QStringLiteral("Film"), plug(QStringLiteral("A")), {"/Volumes/Old/a.mov"});
    // Two same-named files of different sizes make the match unclear.
    FixtureFiles::writeRandom(home + "/x/a.mov", 10);
    FixtureFiles::writeRandom(home + "/y/a.mov", 20);
    open({film});
    controller->setChosen(home, true);
    ASSERT_TRUE(search());
    const MissingFile file = state().all.first();
    ASSERT_EQ(MissingSheet::choice(state(), file).match->kind, MissingFiles::Match::Kind::unclear);

    ASSERT_TRUE(QFile::remove(home + "/y/a.mov"));
    // Three picks are rejected: a found file deleted since the search, a bare name, and a path
    // that was never found.
    for (const QString& path : QStringList{home + "/y/a.mov", QStringLiteral("a.mov"), home + "/z/a.mov"}) {
        controller->setPick(file.id(), path);
        EXPECT_TRUE(state().picked.isEmpty()) << path.toStdString();
    }
    // With y gone, the match falls back to name only.
    EXPECT_EQ(MissingSheet::choice(state(), file).match->kind, MissingFiles::Match::Kind::nameOnly);
    controller->setPick(file.id(), home + "/x/a.mov");
    EXPECT_EQ(MissingSheet::choice(state(), file).match->kind, MissingFiles::Match::Kind::chosenByUser);
    // A null pick clears the user's choice.
    controller->setPick(file.id(), std::nullopt);
    EXPECT_TRUE(state().picked.isEmpty());
}

} // namespace
