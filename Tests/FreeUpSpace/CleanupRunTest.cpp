// The run on fixture libraries: what goes, what stays when the disk changed after planning,
// and what the deletion log, the error log and the Trash hold afterwards.

#include "Catalogue/Logs/ErrorLog.h"
#include "FreeUpSpace/Cleanup.h"
#include "Platform/FreedesktopTrash.h"
#include "Support/PathText.h"
#include "Tests/Fakes/FakeFinalCutApp.h"
#include "Tests/Fakes/FakeTrash.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/FreeUpSpace/CleanupPrinters.h"
#include "Tests/FreeUpSpace/OpenGate.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace pellimor;
using fixtures::LibraryBuilder;
using test::TestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;

namespace {

using Kind = GeneratedKind;

// The error log's wording for the two kinds of skip. The run's own result uses the shorter
// "Skipped <name>" texts built from the safety and noOriginal suffixes in the table test.
const QString kSafety = QStringLiteral("Skipped a file: it failed the safety check just before deleting.");
const QString kNoOriginal = QStringLiteral("Skipped a file: its original is no longer in the event.");

// The texts of a log's lines, each checked to begin with its time and two spaces.
QStringList texts(const QString& path) {
    // Anchored at both ends: a line must start with a UTC time to the second, then exactly two
    // spaces. A line that does not match is reported, and its capture is added as an empty string.
    static const QRegularExpression timed("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ  (.*)$");
    QStringList found;
    for (const QString& line : test::lines(path)) {
        const QRegularExpressionMatch match = timed.match(line);
        EXPECT_TRUE(match.hasMatch()) << line.toStdString();
        found.append(match.captured(1));
    }
    return found;
}

// The error log's entries after their time: "ERROR free-up-space: <message>  path: <path>".
QStringList errorEntries() {
    QStringList found;
    // section(u' ', 1) drops the first space-separated field, the time, and keeps everything after
    // it with its own spaces, so the two spaces before "path:" survive.
    for (const QString& line : test::lines(ErrorLog::url()))
        found.append(line.section(u' ', 1));
    return found;
}

// The message is kSafety, kNoOriginal or "A file could not be removed: " plus the Trash's reason,
// as the tests below build it.
QString errorEntry(const QString& message, const QString& path) {
    return QStringLiteral("ERROR free-up-space: ") + message + QStringLiteral("  path: ") + path;
}

// The expected deletion-log text after its time: the verb, the kind's raw value, the planned byte
// count, two spaces, then the path. An example is "DELETED render 4096 bytes  /earlier", as seeded
// in the append test.
QString removedLine(const char* verb, const CleanupTarget& target) {
    return QString::fromLatin1(verb) + u' ' + rawValue(target.kind) + u' ' + QString::number(target.bytes) +
           QStringLiteral(" bytes  ") + target.url;
}

// A data folder, a Trash and an error log of the test's own, all on the test main's file
// system, with the error log switched on (the runner's own "--" arguments do not count here).
class CleanupRunTest : public ::testing::Test {
protected:
    // The members are initialised in declaration order, so both folder paths exist before the
    // ScopedEnvironment members point XDG_DATA_HOME and TOVLIN_DATA_DIR at them for the fixture's
    // lifetime. The Trash paths below rest on XDG_DATA_HOME.
    CleanupRunTest()
        : m_dataHome(TestEnv::freshDir(QStringLiteral("run-share"))),
          m_dataDir(TestEnv::freshDir(QStringLiteral("run-data"))), m_share("XDG_DATA_HOME", m_dataHome),
          m_data("TOVLIN_DATA_DIR", m_dataDir), m_wasHeadless(ErrorLog::headless()) {
        // Headless mode leaves the error log empty, as the headless rows expect, so it is forced
        // off for every test here; the destructor restores the earlier setting.
        ErrorLog::setHeadless(false);
    }
    ~CleanupRunTest() override { ErrorLog::setHeadless(m_wasHeadless); }

    QString deletionLog() const { return m_dataDir + QStringLiteral("/deletion-log.txt"); }
    QString trashFiles() const { return m_dataHome + QStringLiteral("/Trash/files"); }
    QString trashInfo() const { return m_dataHome + QStringLiteral("/Trash/info"); }
    // Hidden and system entries are included and sorted by name, so a before-and-after difference
    // shows exactly what a run put in the Trash.
    QStringList trashed() const {
        return QDir(trashFiles())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private:
    const QString m_dataHome;
    const QString m_dataDir;
    test::ScopedEnvironment m_share;
    test::ScopedEnvironment m_data;
    const bool m_wasHeadless;
};

// One library, "Day 1" with two originals, their proxies, their optimized files plus one
// without an original, and a render folder; "Day 2" with one original and its proxy.
struct Scene {
    // The scene's folder, library and two event paths, all fixed by buildScene.
    QString folder;
    QString lib;
    QString day1;
    QString day2;
    // Left empty by buildScene; each test fills it from Cleanup::plan before the disk is changed.
    CleanupPlan plan;

    QString proxy1() const { return day1 + QStringLiteral("/Transcoded Media/Proxy Media"); }
    QString proxy2() const { return day2 + QStringLiteral("/Transcoded Media/Proxy Media"); }
    QString optimized(const char* name) const {
        return day1 + QStringLiteral("/Transcoded Media/High Quality Media/") + QString::fromUtf8(name);
    }
    QString peaks() const { return day1 + QStringLiteral("/Render Files/Peaks Data"); }
    QString original(const char* name) const {
        return day1 + QStringLiteral("/Original Media/") + QString::fromUtf8(name);
    }
    // Looks up a planned target by exact path. A path that was not planned records a non-fatal
    // failure and returns a default static target, so the caller goes on with zero bytes instead
    // of crashing.
    const CleanupTarget& target(const QString& url) const {
        for (const CleanupTarget& target : plan.targets) {
            if (target.url == url)
                return target;
        }
        ADD_FAILURE() << "not planned: " << url.toStdString();
        static const CleanupTarget none;
        return none;
    }
};

// Each call writes a fresh folder named from `hint`, so rows never share a library.
Scene buildScene(const QString& hint) {
    Scene scene;
    scene.folder = TestEnv::freshDir(hint);
    LibraryBuilder builder(QStringLiteral("Lib"));
    // gone.mov is an original whose link points nowhere. C.mov has an optimized file but no
    // original, so it is not among the planned targets; the every-kind row below expects it to
    // stay.
    builder.event(QStringLiteral("Day 1"))
        .media(QStringLiteral("A.mov"), 40'000)
        .media(QStringLiteral("B.mov"), 40'000)
        .mediaLink(QStringLiteral("gone.mov"), QStringLiteral("/nowhere/gone.mov"))
        .proxy(QStringLiteral("A.mov"), 8000)
        .proxy(QStringLiteral("B.mov"), 8000)
        .optimized(QStringLiteral("A.mov"), 16'000)
        .optimized(QStringLiteral("B.mov"), 16'000)
        .optimized(QStringLiteral("C.mov"), 16'000)
        .render(QStringLiteral("Peaks Data/peak"), 5000);
    builder.event(QStringLiteral("Day 2"))
        .media(QStringLiteral("D.mov"), 40'000)
        .proxy(QStringLiteral("D.mov"), 8000);
    scene.lib = builder.write(scene.folder);
    scene.day1 = scene.lib + QStringLiteral("/Day 1");
    scene.day2 = scene.lib + QStringLiteral("/Day 2");
    return scene;
}

} // namespace

// Every row: a plan made, the disk changed (or not), the run; then what it says, both logs,
// the Trash and the disk. The rows with a skip run once more while headless, where the error
// log must stay empty and everything else is the same.
TEST_F(CleanupRunTest, ChecksEachTargetJustBeforeItGoesAndLogsWhatHappened) {
    // errors holds the result's errors in order; deletionLog holds that log's texts after their
    // times; errorLog holds the entries as errorEntries() returns them, and it is ignored when
    // headless.
    struct Expect {
        QStringList errors;
        QStringList deletionLog;
        QStringList errorLog;
        QStringList removed; // paths, in plan order: `done`
        QStringList present; // still in place afterwards
    };
    // The defaults describe a plain row: permanent removal, no headless rerun, the disk left as
    // planned, and the run given the planned library.
    struct Case {
        const char* what;
        QStringList events;
        QSet<Kind> kinds;
        bool permanent = true;
        bool skips = false; // runs again headless
        std::function<void(Scene&)> afterPlanning = [](Scene&) {};
        std::function<Expect(const Scene&)> expect;
        // The library as the run is given it; the planned one by default.
        std::function<QString(const Scene&)> runLibrary = [](const Scene& s) { return s.lib; };
        QString failingWith = QString(); // the fake Trash fails the first target with this description
    };
    // The run's own texts after "Skipped <name>", as opposed to the error log's fuller kSafety and
    // kNoOriginal wording.
    const QString safety = QStringLiteral(": failed the safety check just before deleting.");
    const QString noOriginal = QStringLiteral(": its original is no longer in the event.");

    const std::vector<Case> cases{
        {.what = "nothing changed, to the Trash",
         .events = {"Day 1"},
         .kinds = {Kind::proxy},
         .permanent = false,
         .expect =
             [](const Scene& s) {
                 // A row sent to the Trash gets a TRASHED line in the deletion log; permanent rows
                 // get DELETED.
                 return Expect{{}, {removedLine("TRASHED", s.target(s.proxy1()))}, {}, {s.proxy1()}, {}};
             }},
        {.what = "nothing changed, for good, every kind; a proxy whose own original is there goes though "
                 "another original is a broken link",
         .events = {"Day 1"},
         .kinds = {Kind::proxy, Kind::optimized, Kind::render},
         .expect =
             [](const Scene& s) {
                 // The done list follows plan order: proxy folder, then the two optimized files,
                 // then the render item. The originals and C.mov's unplanned optimized file stay.
                 const QStringList urls{s.proxy1(), s.optimized("A.mov"), s.optimized("B.mov"), s.peaks()};
                 QStringList lines;
                 for (const QString& url : urls)
                     lines.append(removedLine("DELETED", s.target(url)));
                 return Expect{{}, lines, {}, urls, {s.optimized("C.mov"), s.original("A.mov")}};
             }},
        {.what = "proxy folder swapped for a link to Original Media",
         .events = {"Day 1"},
         .kinds = {Kind::proxy},
         .skips = true,
         .afterPlanning =
             [](Scene& s) {
                 // The planned folder's path now leads into Original Media. Removing it would
                 // reach the originals, so the target is refused and both originals must remain.
                 QDir(s.proxy1()).removeRecursively();
                 FixtureFiles::makeLink(s.proxy1(), s.day1 + QStringLiteral("/Original Media"));
             },
         .expect =
             [safety](const Scene& s) {
                 return Expect{{QStringLiteral("Skipped Proxy Media") + safety},
                               {},
                               {errorEntry(kSafety, s.proxy1())},
                               {},
                               {s.original("A.mov"), s.original("B.mov"), s.proxy1()}};
             }},
        {.what = "a link appeared inside a planned folder",
         .events = {"Day 2"},
         .kinds = {Kind::proxy},
         .skips = true,
         .afterPlanning =
             [](Scene& s) {
                 // A new link inside the planned folder, pointing at the event's original, makes
                 // the whole folder refused, so its own D.mov proxy stays too.
                 FixtureFiles::makeLink(s.proxy2() + QStringLiteral("/D2.mov"),
                                        s.day2 + QStringLiteral("/Original Media/D.mov"));
             },
         .expect =
             [safety](const Scene& s) {
                 return Expect{{QStringLiteral("Skipped Proxy Media") + safety},
                               {},
                               {errorEntry(kSafety, s.proxy2())},
                               {},
                               {s.proxy2() + QStringLiteral("/D.mov"),
                                s.day2 + QStringLiteral("/Original Media/D.mov")}};
             }},
        {.what = "an optimized file's original deleted and another added; the next file still goes",
         .events = {"Day 1"},
         .kinds = {Kind::optimized},
         .skips = true,
         .afterPlanning =
             [](Scene& s) {
                 // The number of originals stays the same, so only a check by name catches that
                 // A.mov's original is gone. B.mov's optimized file still goes.
                 QFile::remove(s.original("A.mov"));
                 FixtureFiles::writeRandom(s.original("other.mov"), 1000);
             },
         .expect =
             [noOriginal](const Scene& s) {
                 return Expect{{QStringLiteral("Skipped A.mov") + noOriginal},
                               {removedLine("DELETED", s.target(s.optimized("B.mov")))},
                               {errorEntry(kNoOriginal, s.optimized("A.mov"))},
                               {s.optimized("B.mov")},
                               {s.optimized("A.mov"), s.optimized("C.mov")}};
             }},
        {.what = "a folder target gained a file without an original; render files need no original",
         .events = {"Day 2", "Day 1"},
         .kinds = {Kind::proxy, Kind::render},
         .skips = true,
         .afterPlanning =
             [](Scene& s) { FixtureFiles::writeRandom(s.proxy2() + QStringLiteral("/stray.mov"), 1000); },
         .expect =
             [noOriginal](const Scene& s) {
                 // Plan order: Day 2's proxy folder, then Day 1's proxy folder and its render item.
                 return Expect{
                     {QStringLiteral("Skipped Proxy Media") + noOriginal},
                     {removedLine("DELETED", s.target(s.proxy1())),
                      removedLine("DELETED", s.target(s.peaks()))},
                     {errorEntry(kNoOriginal, s.proxy2())},
                     {s.proxy1(), s.peaks()},
                     {s.proxy2() + QStringLiteral("/D.mov"), s.proxy2() + QStringLiteral("/stray.mov")}};
             }},
        {.what = "the library renamed",
         .events = {"Day 1"},
         .kinds = {Kind::proxy, Kind::render},
         .skips = true,
         .afterPlanning =
             [](Scene& s) { QDir().rename(s.lib, s.folder + QStringLiteral("/Renamed.fcpbundle")); },
         .expect =
             [safety](const Scene& s) {
                 // After the rename the planned paths no longer exist, so both targets fail the
                 // safety check. The error log still names the planned paths, and everything stays
                 // in the renamed library.
                 const QString now = s.folder + QStringLiteral("/Renamed.fcpbundle/Day 1");
                 return Expect{{QStringLiteral("Skipped Proxy Media") + safety,
                                QStringLiteral("Skipped Peaks Data") + safety},
                               {},
                               {errorEntry(kSafety, s.proxy1()), errorEntry(kSafety, s.peaks())},
                               {},
                               {now + QStringLiteral("/Transcoded Media/Proxy Media/A.mov"),
                                now + QStringLiteral("/Render Files/Peaks Data/peak")}};
             }},
        {.what = "the library renamed, the run given its new path",
         .events = {"Day 1"},
         .kinds = {Kind::render},
         .skips = true,
         .afterPlanning =
             [](Scene& s) { QDir().rename(s.lib, s.folder + QStringLiteral("/Renamed.fcpbundle")); },
         .expect =
             [safety](const Scene& s) {
                 return Expect{
                     {QStringLiteral("Skipped Peaks Data") + safety},
                     {},
                     {errorEntry(kSafety, s.peaks())},
                     {},
                     {s.folder + QStringLiteral("/Renamed.fcpbundle/Day 1/Render Files/Peaks Data/peak")}};
             },
         .runLibrary = [](const Scene& s) -> QString {
             // Given the library's new path, the run still refuses: the targets name the old path,
             // which is not inside the library it was given.
             return s.folder + QStringLiteral("/Renamed.fcpbundle");
         }},
        {.what = "the library's path became a link to another library",
         .events = {"Day 1"},
         .kinds = {Kind::render},
         .skips = true,
         .afterPlanning =
             [](Scene& s) {
                 // The real library moves into Other, and its old path becomes a link to a twin
                 // with the same event and render item. Following the planned path would now reach
                 // the twin, so both peaks must stay.
                 const QString other = s.folder + QStringLiteral("/Other");
                 QDir().mkpath(other);
                 QDir().rename(s.lib, other + QStringLiteral("/Lib.fcpbundle"));
                 LibraryBuilder twin(QStringLiteral("Lib"));
                 twin.event(QStringLiteral("Day 1")).render(QStringLiteral("Peaks Data/peak"), 5000);
                 const QString twinLib = twin.write(s.folder + QStringLiteral("/Twin"));
                 FixtureFiles::makeLink(s.lib, twinLib);
             },
         .expect =
             [safety](const Scene& s) {
                 return Expect{
                     {QStringLiteral("Skipped Peaks Data") + safety},
                     {},
                     {errorEntry(kSafety, s.peaks())},
                     {},
                     {s.folder + QStringLiteral("/Other/Lib.fcpbundle/Day 1/Render Files/Peaks Data/peak"),
                      s.folder + QStringLiteral("/Twin/Lib.fcpbundle/Day 1/Render Files/Peaks Data/peak")}};
             }},
        {.what = "a plan made for another library",
         .events = {"Day 1"},
         .kinds = {Kind::render},
         .skips = true,
         .expect =
             [safety](const Scene& s) {
                 return Expect{{QStringLiteral("Skipped Peaks Data") + safety},
                               {},
                               {errorEntry(kSafety, s.peaks())},
                               {},
                               {s.peaks()}};
             },
         .runLibrary =
             [](const Scene& s) {
                 // A second library with the same event and render item. The plan's targets lie in
                 // Lib, not in the library the run is given, so they are refused and Lib's peak
                 // stays.
                 LibraryBuilder other(QStringLiteral("Other"));
                 other.event(QStringLiteral("Day 1")).render(QStringLiteral("Peaks Data/peak"), 5000);
                 return other.write(s.folder);
             }},
        {.what = "targets that vanished",
         .events = {"Day 1"},
         .kinds = {Kind::optimized},
         .skips = true,
         .afterPlanning = [](Scene& s) { QFile::remove(s.optimized("A.mov")); },
         .expect =
             [safety](const Scene& s) {
                 // A target that vanished after planning fails the safety check, not the originals
                 // check, and the next optimized file still goes.
                 return Expect{{QStringLiteral("Skipped A.mov") + safety},
                               {removedLine("DELETED", s.target(s.optimized("B.mov")))},
                               {errorEntry(kSafety, s.optimized("A.mov"))},
                               {s.optimized("B.mov")},
                               {}};
             }},
        {.what = "the Trash fails the first target; the next one goes all the same",
         .events = {"Day 1"},
         .kinds = {Kind::proxy, Kind::render},
         .permanent = false,
         .expect =
             [](const Scene& s) {
                 // The fake Trash fails Day 1's proxy folder, the first target. It shows as
                 // "<name>: <why>" in the result, as a FAILED line in the deletion log and as a
                 // removal failure in the error log; Peaks Data after it still goes.
                 const QString why = QStringLiteral("Invalid cross-device link");
                 return Expect{
                     {QStringLiteral("Proxy Media: ") + why},
                     {QStringLiteral("FAILED ") + s.proxy1() + QStringLiteral(": ") + why,
                      removedLine("TRASHED", s.target(s.peaks()))},
                     {errorEntry(QStringLiteral("A file could not be removed: ") + why, s.proxy1())},
                     {s.peaks()},
                     {s.proxy1() + QStringLiteral("/A.mov")}};
             },
         .failingWith = QStringLiteral("Invalid cross-device link")},
        {.what = "two events' proxy folders, both to the Trash",
         .events = {"Day 1", "Day 2"},
         .kinds = {Kind::proxy},
         .permanent = false,
         .expect =
             [](const Scene& s) {
                 // Both folders go to the Trash, and each must appear there with its own record,
                 // as checked below.
                 return Expect{{},
                               {removedLine("TRASHED", s.target(s.proxy1())),
                                removedLine("TRASHED", s.target(s.proxy2()))},
                               {},
                               {s.proxy1(), s.proxy2()},
                               {}};
             }},
    };

    // The index keeps each row's folder distinct across both passes, since headless reruns build
    // new scenes too.
    int index = 0;
    // The first pass runs every row with the error log on. The second reruns only rows with skips,
    // headless, with the same expectations except an empty error log.
    for (const bool headless : {false, true}) {
        for (const Case& c : cases) {
            if (headless && !c.skips)
                continue;
            const std::string what = std::string(c.what) + (headless ? " (headless)" : "");
            SCOPED_TRACE(what);
            ErrorLog::setHeadless(headless);
            // Both logs are cleared before each row: the deletion log is appended to, and the
            // error log would otherwise still hold the previous row's entries.
            QFile::remove(ErrorLog::url());
            QFile::remove(deletionLog());

            Scene scene = buildScene(QStringLiteral("row%1").arg(index++));
            // The plan is made on the untouched scene, and afterPlanning changes the disk only
            // afterwards. An empty plan would let every row pass vacuously.
            scene.plan = Cleanup::plan(scene.lib, c.events, c.kinds, false);
            ASSERT_FALSE(scene.plan.targets.isEmpty());
            // Taken before the run, so only what this row adds to the shared Trash is counted.
            const QStringList trashBefore = trashed();
            c.afterPlanning(scene);
            // Called after afterPlanning, so the expectations can name paths that exist only after
            // the change, such as the renamed library.
            const Expect expect = c.expect(scene);

            const auto trash = std::make_shared<test::FakeTrash>();
            // The fake fails whichever target is first in the plan; in the failing row that is Day
            // 1's proxy folder.
            if (!c.failingWith.isEmpty())
                trash->fail(scene.plan.targets.front().url, c.failingWith);
            platform::ScopedServices scope(test::FakeTrash::services(trash));
            // The run's third argument chooses permanent removal over the Trash.
            const QString library = c.runLibrary(scene);
            const Cleanup::Result2 result =
                Cleanup::run(scene.plan, library, c.permanent, false, deletionLog());

            // The expected freed bytes are the sum of the planned bytes of the removed targets; in
            // the optimized-file row, only B.mov's bytes count.
            qint64 freed = 0;
            for (const QString& url : expect.removed)
                freed += scene.target(url).bytes;
            EXPECT_EQ(result, (Cleanup::Result2{freed, expect.removed, expect.errors}));
            EXPECT_EQ(texts(deletionLog()), expect.deletionLog);
            EXPECT_EQ(errorEntries(), headless ? QStringList() : expect.errorLog);
            // A removed item must be gone both as a path and as a link, because exists() follows
            // links and would miss a dangling one left behind.
            for (const QString& url : expect.removed)
                EXPECT_FALSE(QFileInfo::exists(url) || QFileInfo(url).isSymLink()) << url.toStdString();
            for (const QString& path : expect.present)
                EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();

            // What was removed to the Trash lies there under a name of its own, with its
            // ".trashinfo"; deleted and skipped items never reach it.
            const QStringList trashAfter = trashed();
            // The difference between the Trash's names before and after: a permanent row adds
            // none, and a Trash row adds one entry per removed target.
            const QStringList added = QSet<QString>(trashAfter.begin(), trashAfter.end())
                                          .subtract(QSet<QString>(trashBefore.begin(), trashBefore.end()))
                                          .values();
            EXPECT_EQ(added.size(), c.permanent ? 0 : expect.removed.size());
            // Each new Trash entry needs a record of the same name plus ".trashinfo" in
            // Trash/info.
            for (const QString& name : added)
                EXPECT_TRUE(QFileInfo::exists(trashInfo() + u'/' + name + QStringLiteral(".trashinfo")))
                    << name.toStdString();
        }
    }
}

TEST_F(CleanupRunTest, WhileFinalCutProRunsNothingIsTouchedOrLogged) {
    Scene scene = buildScene(QStringLiteral("fcp"));
    scene.plan =
        Cleanup::plan(scene.lib, {"Day 1", "Day 2"}, {Kind::proxy, Kind::optimized, Kind::render}, false);
    ASSERT_FALSE(scene.plan.targets.isEmpty());
    // The whole tree is listed before the run, so any change at all shows afterwards.
    const QStringList before = test::treeListing(scene.folder);

    const auto app = test::FakeFinalCutApp::installed(TestEnv::root() + "/Final Cut Pro.app", "11.0");
    app->setRunning({412});
    test::ScopedFinalCutApp finalCut(app);
    const auto trash = std::make_shared<test::FakeTrash>();
    platform::ScopedServices scope(test::FakeTrash::services(trash));
    int calls = 0;
    // With the run's fourth argument true and the fake app running, the run refuses at once with
    // one error. No progress call and no Trash call are made, no log file is created, and the tree
    // is unchanged.
    const Cleanup::Result2 result = Cleanup::run(scene.plan, scene.lib, false, true, deletionLog(),
                                                 [&](int, qint64, const CleanupTarget&) { ++calls; });

    EXPECT_EQ(result, (Cleanup::Result2{0, {}, {QStringLiteral("Final Cut Pro is running.")}}));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(trash->calls().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(deletionLog()));
    EXPECT_FALSE(QFileInfo::exists(ErrorLog::url()));
    EXPECT_EQ(test::treeListing(scene.folder), before);

    // Not asked, it is not in the way.
    const Cleanup::Result2 unasked = Cleanup::run(scene.plan, scene.lib, true, false, deletionLog());
    EXPECT_TRUE(unasked.errors.isEmpty()) << unasked.errors.join(u'\n').toStdString();
    EXPECT_EQ(unasked.done.size(), scene.plan.targets.size());
}

// The callback gets the target's index, the bytes of all targets before it in plan order, and the
// target. It fires before the target is checked, so a target that is already missing is still
// announced.
TEST_F(CleanupRunTest, ReportsProgressOncePerTargetBeforeItIsChecked) {
    Scene scene = buildScene(QStringLiteral("progress"));
    scene.plan =
        Cleanup::plan(scene.lib, {"Day 1", "Day 2"}, {Kind::proxy, Kind::optimized, Kind::render}, false);
    const QList<CleanupTarget>& targets = scene.plan.targets;
    ASSERT_GE(targets.size(), 3);
    // The first target goes missing: it is still announced, and its bytes still count for
    // the ones after it.
    QDir(targets.front().url).removeRecursively();

    // stillThere records whether the target existed when it was announced. It is false only for
    // the first target, removed beforehand, which shows that the call comes before the run touches
    // any target.
    struct Call {
        int index;
        qint64 before;
        CleanupTarget target;
        bool stillThere;
        bool operator==(const Call&) const = default;
    };
    QList<Call> calls;
    const Cleanup::Result2 result =
        Cleanup::run(scene.plan, scene.lib, true, false, std::nullopt,
                     [&](int index, qint64 before, const CleanupTarget& target) {
                         calls.append({index, before, target, QFileInfo::exists(target.url)});
                     });
    QList<Call> expected;
    qint64 before = 0;
    // Running totals: with bytes b0, b1 and b2, the calls carry 0, b0 and b0+b1, whether or not
    // the earlier targets were freed.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        expected.append({int(i), before, targets.at(i), i != 0});
        before += targets.at(i).bytes;
    }
    EXPECT_TRUE(calls == expected);
    EXPECT_EQ(calls.front().before, 0);
    // The last call's total leaves out the last target's own bytes, so it stays below the plan's
    // total.
    EXPECT_LT(calls.back().before, scene.plan.totalBytes());
    // The only error is the missing first target, and freed is the plan's total less that target's
    // bytes.
    EXPECT_EQ(result.errors.size(), 1);
    EXPECT_EQ(result.freed, scene.plan.totalBytes() - targets.front().bytes);

    // No targets: no call, an empty result, nothing written.
    calls.clear();
    // A plan with a blocker and no targets: no call is made, the result equals a default Result2,
    // and the log file is never created.
    const Cleanup::Result2 empty =
        Cleanup::run(CleanupPlan{{}, {"a blocker"}}, scene.lib, true, false, deletionLog(),
                     [&](int index, qint64 bytes, const CleanupTarget& target) {
                         calls.append({index, bytes, target, false});
                     });
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(empty, Cleanup::Result2{});
    EXPECT_FALSE(QFileInfo::exists(deletionLog()));
}

TEST_F(CleanupRunTest, AStoppedRunFinishesTheTargetUnderWayAndLeavesTheRest) {
    Scene scene = buildScene(QStringLiteral("stop"));
    scene.plan =
        Cleanup::plan(scene.lib, {"Day 1", "Day 2"}, {Kind::proxy, Kind::optimized, Kind::render}, false);
    const QList<CleanupTarget>& targets = scene.plan.targets;
    ASSERT_GE(targets.size(), 3);

    // Asked to stop while the first target is on its way.
    std::stop_source stop;
    QList<int> announced;
    // Sent to the Trash. The callback asks for a stop on its first call; the run still finishes
    // that target, then stops before announcing the next one.
    const Cleanup::Result2 result = Cleanup::run(
        scene.plan, scene.lib, false, false, deletionLog(),
        [&](int index, qint64, const CleanupTarget&) {
            announced.append(index);
            stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(announced, QList<int>{0});
    EXPECT_EQ(result.done, QStringList{targets.front().url});
    EXPECT_EQ(result.freed, targets.front().bytes);
    EXPECT_TRUE(result.errors.isEmpty());
    // The targets never reached are counted in notReached and are not reported as errors.
    EXPECT_EQ(result.notReached, targets.size() - 1);
    EXPECT_FALSE(QFileInfo::exists(targets.front().url));
    for (qsizetype i = 1; i < targets.size(); ++i)
        EXPECT_TRUE(QFileInfo::exists(targets.at(i).url)) << targets.at(i).url.toStdString();
    EXPECT_EQ(texts(deletionLog()), QStringList{removedLine("TRASHED", targets.front())});

    // Stopped before it began: nothing is touched.
    const Cleanup::Result2 none =
        Cleanup::run(scene.plan, scene.lib, false, false, deletionLog(), {}, stop.get_token());
    // With a token that was already stopped, nothing is announced or touched, and every target
    // counts as not reached.
    EXPECT_EQ(none, (Cleanup::Result2{0, {}, {}, targets.size()}));
}

TEST_F(CleanupRunTest, TheDeletionLogOnlyGrowsAndALogThatCannotBeWrittenStopsNothing) {
    // Appended after what is there.
    Scene scene = buildScene(QStringLiteral("log-append"));
    scene.plan = Cleanup::plan(scene.lib, {"Day 1", "Day 2"}, {Kind::proxy}, false);
    ASSERT_EQ(scene.plan.targets.size(), 2);
    // A line from an earlier run is written first; the run must add its lines below it rather than
    // overwrite the file.
    test::writeFile(deletionLog(), "2026-01-01T00:00:00Z  DELETED render 4096 bytes  /earlier\n");
    ASSERT_EQ(Cleanup::run(scene.plan, scene.lib, true, false, deletionLog()).done.size(), 2);
    EXPECT_EQ(texts(deletionLog()), (QStringList{"DELETED render 4096 bytes  /earlier",
                                                 removedLine("DELETED", scene.plan.targets.at(0)),
                                                 removedLine("DELETED", scene.plan.targets.at(1))}));

    // A folder at the log's name, or a log folder that is missing: the lines are lost, the
    // removals stand and the error log gets its entries all the same.
    struct Case {
        const char* what;
        QString log;
    };
    // One log path is an existing folder, and the other lies in a folder that does not exist. The
    // run must create neither and must still remove and report as usual.
    const QString folderLog = TestEnv::freshDir(QStringLiteral("log-folder"));
    const Case cases[] = {
        {"a folder at the log's name", folderLog},
        {"the log's folder is missing", folderLog + QStringLiteral("/missing/deletion-log.txt")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(ErrorLog::url());
        Scene broken = buildScene(QStringLiteral("log-broken%1").arg(index++));
        broken.plan = Cleanup::plan(broken.lib, {"Day 1"}, {Kind::optimized, Kind::render}, false);
        // Removing optimized A.mov gives the run a skip to put in the error log, while B.mov and
        // the render item still go.
        QFile::remove(broken.optimized("A.mov"));
        const Cleanup::Result2 result = Cleanup::run(broken.plan, broken.lib, true, false, c.log);
        EXPECT_EQ(result.done, (QStringList{broken.optimized("B.mov"), broken.peaks()}));
        EXPECT_EQ(errorEntries(), (QStringList{errorEntry(kSafety, broken.optimized("A.mov"))}));
        EXPECT_FALSE(QFileInfo::exists(broken.optimized("B.mov")));
        // The folder stays a folder, and no missing parent is created for the log.
        EXPECT_TRUE(QFileInfo(folderLog).isDir());
        EXPECT_FALSE(QFileInfo::exists(folderLog + QStringLiteral("/missing")));
    }

    // No log at all: only the error log is written, and nothing else in the data folder.
    QFile::remove(ErrorLog::url());
    QFile::remove(deletionLog());
    Scene unlogged = buildScene(QStringLiteral("log-none"));
    unlogged.plan = Cleanup::plan(unlogged.lib, {"Day 1"}, {Kind::optimized}, false);
    QFile::remove(unlogged.optimized("A.mov"));
    // With no deletion log given, the error log's folder holds error-log.txt alone afterwards.
    const Cleanup::Result2 result = Cleanup::run(unlogged.plan, unlogged.lib, true, false, std::nullopt);
    EXPECT_EQ(result.done, QStringList{unlogged.optimized("B.mov")});
    EXPECT_EQ(QDir(QFileInfo(ErrorLog::url()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("error-log.txt")});
}

// The deletion log hears of a removal only once the item is gone: while the Trash holds the
// call, the item is in place and the log has no line for it.
TEST_F(CleanupRunTest, LogsARemovalOnlyAfterTheItemIsGone) {
    Scene scene = buildScene(QStringLiteral("held"));
    scene.plan = Cleanup::plan(scene.lib, {"Day 1"}, {Kind::proxy}, false);
    ASSERT_EQ(scene.plan.targets.size(), 1);
    const auto trash = std::make_shared<test::FakeTrash>();
    platform::ScopedServices scope(test::FakeTrash::services(trash));
    // The fake Trash holds each call until released, and the run goes on a worker thread so the
    // test can look while the call is held.
    trash->hold(true);

    std::atomic<int> announced{0};
    Cleanup::Result2 result;
    std::thread worker([&] {
        result = Cleanup::run(scene.plan, scene.lib, false, false, deletionLog(),
                              [&](int, qint64, const CleanupTarget&) { ++announced; });
    });
    // Once exactly one call is held, the target has been announced but is still in place, and no
    // deletion-log file exists yet.
    ASSERT_TRUE(test::waitUntil([&] { return trash->held() == 1; }));
    EXPECT_EQ(announced.load(), 1);
    EXPECT_TRUE(QFileInfo::exists(scene.proxy1()));
    EXPECT_FALSE(QFileInfo::exists(deletionLog()));

    // Releasing lets the move finish; only after that does the log get its TRASHED line.
    trash->release();
    worker.join();
    // Exactly one Trash call was made, for the proxy folder.
    EXPECT_EQ(trash->calls(), QStringList{QStringLiteral("moveToTrash ") + scene.proxy1()});
    EXPECT_EQ(result.done, QStringList{scene.proxy1()});
    EXPECT_FALSE(QFileInfo::exists(scene.proxy1()));
    EXPECT_EQ(texts(deletionLog()), QStringList{removedLine("TRASHED", scene.plan.targets.front())});
}

namespace {

// A library whose one event "Day 1" holds an original and `count` render items "R01", "R02", ...,
// each a target of its own.
struct RenderScene {
    QString lib;
    QStringList items; // the render items' paths, in plan order
    CleanupPlan plan;
};

// Items are named R01, R02 and so on, zero-padded to two digits (9 gives "R09", 10 gives "R10"),
// so name order and number order agree up to 99. Each item is a folder holding one render.mov.
RenderScene buildRenderScene(const QString& hint, int count) {
    RenderScene scene;
    LibraryBuilder builder(QStringLiteral("Lib"));
    auto& day = builder.event(QStringLiteral("Day 1")).media(QStringLiteral("A.mov"), 4000);
    for (int i = 1; i <= count; ++i)
        day.render(QStringLiteral("R%1/render.mov").arg(i, 2, 10, QLatin1Char('0')), 4000);
    scene.lib = builder.write(TestEnv::freshDir(hint));
    scene.plan = Cleanup::plan(scene.lib, {"Day 1"}, {Kind::render}, false);
    for (const CleanupTarget& target : scene.plan.targets)
        scene.items.append(target.url);
    return scene;
}

// The system's Trash, killing its process just before the `killAt`-th item it renames.
class KillingTrash final : public platform::Trash {
public:
    // Uses the real freedesktop Trash. It counts renames through the beforeRename hook and sends
    // its own process SIGKILL just before the killAt-th rename, so killAt 10 leaves nine items
    // moved.
    explicit KillingTrash(int killAt) : m_killAt(killAt) {}

    // A single move goes through the batch path, so it counts toward the same kill.
    Result<void> moveToTrash(const platform::TrashItem& item) override {
        std::vector<Result<void>> results = moveAllToTrash({item});
        return std::move(results.front());
    }
    std::vector<Result<void>> moveAllToTrash(const std::vector<platform::TrashItem>& items) override {
        platform::FreedesktopTrash::Settings settings;
        // GenericDataLocation follows XDG_DATA_HOME, which the fixture sets, so the real Trash
        // lands inside the test's own folder.
        settings.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        settings.uid = ::geteuid();
        settings.deletedAt = QDateTime::currentDateTime();
        // The counter belongs to the object and runs across batches, so the kill falls on the
        // run's tenth rename overall, not on a rename within one batch.
        settings.beforeRename = [this] {
            if (++m_renames == m_killAt)
                ::kill(::getpid(), SIGKILL);
        };
        return platform::FreedesktopTrash::moveAllToTrash(items, settings);
    }
    // Refuses, naming no item.
    Result<void> remove(const platform::TrashItem&) override { return Failure{QStringLiteral("not here")}; }

private:
    const int m_killAt;
    int m_renames = 0;
};

} // namespace

// Targets go to the Trash in batches, yet what became of each is told in plan order, in the
// result and in both logs: every other item fails in the Trash and every other one between
// them has gone since planning.
TEST_F(CleanupRunTest, WhatBecameOfEachTargetIsToldInPlanOrderWhateverTheBatches) {
    // With 9 items: i%4 == 1 (items 1 and 5) fail in the Trash, and i%4 == 2 (items 2 and 6) are
    // removed before the run and skipped. The rest (0, 3, 4, 7 and 8) go, and each list must come
    // out in plan order.
    RenderScene scene = buildRenderScene(QStringLiteral("order"), 9);
    ASSERT_EQ(scene.items.size(), 9);
    const auto trash = std::make_shared<test::FakeTrash>();
    platform::ScopedServices scope(test::FakeTrash::services(trash));
    const QString why = QStringLiteral("Invalid cross-device link");
    QStringList errors;
    QStringList errorLog;
    QStringList logged;
    QStringList done;
    for (qsizetype i = 0; i < scene.items.size(); ++i) {
        const QString& item = scene.items.at(i);
        const CleanupTarget& target = scene.plan.targets.at(i);
        const QString name = PathText::lastComponent(item);
        // A Trash failure shows in all three places: the result, the error log, and a FAILED line
        // in the deletion log.
        if (i % 4 == 1) {
            trash->fail(item, why);
            errors.append(name + QStringLiteral(": ") + why);
            errorLog.append(errorEntry(QStringLiteral("A file could not be removed: ") + why, item));
            logged.append(QStringLiteral("FAILED ") + item + QStringLiteral(": ") + why);
        } else if (i % 4 == 2) {
            // A skipped item gets no deletion-log line, only the result error and the error-log
            // entry.
            ASSERT_TRUE(QDir(item).removeRecursively());
            errors.append(QStringLiteral("Skipped ") + name +
                          QStringLiteral(": failed the safety check just before deleting."));
            errorLog.append(errorEntry(kSafety, item));
        } else {
            done.append(item);
            logged.append(removedLine("TRASHED", target));
        }
    }

    const Cleanup::Result2 result = Cleanup::run(scene.plan, scene.lib, false, false, deletionLog());

    EXPECT_EQ(result.errors, errors);
    EXPECT_EQ(result.done, done);
    EXPECT_EQ(texts(deletionLog()), logged);
    EXPECT_EQ(errorEntries(), errorLog);
}

// A run to the Trash killed in the middle of its items (in a child process, as the Trash is
// about to rename its tenth item) leaves records without their items, at most those of the
// batch under way. The next run into that Trash removes them before it writes its own, so each
// item lies in the Trash once, under its own name, with one record that names it.
TEST_F(CleanupRunTest, AKillDuringARunToTheTrashLeavesNoItemTwiceInTheTrash) {
    // Forty render items, so the kill before the tenth rename falls well inside the run.
    RenderScene scene = buildRenderScene(QStringLiteral("killed"), 40);
    ASSERT_EQ(scene.items.size(), 40);

    // Forked so the kill ends only the child; the parent then inspects the Trash the child left.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Headless in the child so it writes no error log. Its _exit(1) after the run is reached
        // only if the kill never came, which the parent's status check then reports.
        ErrorLog::setHeadless(true);
        platform::Services services;
        services.trash = std::make_shared<KillingTrash>(10);
        platform::ScopedServices scope(services);
        (void)Cleanup::run(scene.plan, scene.lib, false, false, std::nullopt);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only a death by SIGKILL counts; a normal exit means the run finished without being killed.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    const QStringList movedBeforeTheKill = trashed();
    ASSERT_EQ(movedBeforeTheKill.size(), 9);
    const QStringList records = QDir(trashInfo()).entryList(QDir::Files);
    // More records than items shows that records for the batch under way were written before their
    // renames.
    EXPECT_GT(records.size(), movedBeforeTheKill.size()) << "the kill left records without items";

    // Planned again, the remaining targets are 40 less the nine already moved, which is 31.
    const CleanupPlan rest = Cleanup::plan(scene.lib, {"Day 1"}, {Kind::render}, false);
    ASSERT_EQ(rest.targets.size(), 31);
    const Cleanup::Result2 result = Cleanup::run(rest, scene.lib, false, false, std::nullopt);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
    EXPECT_EQ(result.done.size(), 31);

    QStringList names;
    QStringList recordNames;
    for (const QString& item : scene.items) {
        names.append(PathText::lastComponent(item));
        recordNames.append(names.last() + QStringLiteral(".trashinfo"));
    }
    // Afterwards each of the 40 names is in the Trash once, with no renamed second copy, and there
    // is exactly one record per item under the item's own name.
    EXPECT_EQ(trashed(), names);
    EXPECT_EQ(QDir(trashInfo()).entryList(QDir::Files | QDir::Hidden, QDir::Name), recordNames);
    for (const QString& item : scene.items) {
        const QString record =
            trashInfo() + u'/' + PathText::lastComponent(item) + QStringLiteral(".trashinfo");
        // Each record's Path line must name the item's place in the library, percent-encoded with
        // "/" kept as is.
        EXPECT_TRUE(
            test::readAll(record).contains(QByteArray("\nPath=" + QUrl::toPercentEncoding(item, "/") + '\n')))
            << item.toStdString();
    }
}

// A proxy in two events under two names of one file (a hard link) is freed only when both
// names go: the run reports its bytes once when both events' proxy folders went, and nothing
// when either stayed, whichever it was.
TEST_F(CleanupRunTest, AFileWithSeveralNamesIsFreedOnlyWhenEveryTargetHoldingOneGoes) {
    // `failing` names the event whose proxy folder the Trash fails, if any; sharedFreed says
    // whether the shared file's bytes should count as freed.
    struct Case {
        const char* what;
        QString failing; // the event whose proxy folder the Trash fails
        bool sharedFreed;
    };
    const Case cases[] = {
        {"every target went", {}, true},
        {"the second holder stayed", QStringLiteral("Day 3"), false},
        {"the first holder stayed", QStringLiteral("Day 2"), false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryBuilder builder(QStringLiteral("Lib"));
        builder.event(QStringLiteral("Day 1"))
            .media(QStringLiteral("B.mov"), 40'000)
            .proxy(QStringLiteral("B.mov"), 8000);
        for (const char* day : {"Day 2", "Day 3"})
            builder.event(QLatin1String(day))
                .media(QStringLiteral("C.mov"), 40'000)
                .proxy(QStringLiteral("C.mov"), 8000);
        const QString lib = builder.write(TestEnv::freshDir(QStringLiteral("shared%1").arg(index++)));
        const auto folderOf = [&](const QString& event) -> QString {
            return lib + u'/' + event + QStringLiteral("/Transcoded Media/Proxy Media");
        };
        // Day 3's C.mov is replaced by a hard link to Day 2's, so one file has names in two
        // planned folders.
        const QString second = folderOf(QStringLiteral("Day 3")) + QStringLiteral("/C.mov");
        ASSERT_TRUE(QFile::remove(second));
        ASSERT_EQ(
            ::link(
                QFile::encodeName(folderOf(QStringLiteral("Day 2")) + QStringLiteral("/C.mov")).constData(),
                QFile::encodeName(second).constData()),
            0);
        const qint64 own = FixtureFiles::allocatedSize(folderOf(QStringLiteral("Day 1")));
        const qint64 shared = FixtureFiles::allocatedSize(second);
        const CleanupPlan plan = Cleanup::plan(lib, {"Day 1", "Day 2", "Day 3"}, {Kind::proxy}, false);
        ASSERT_EQ(plan.targets.size(), 3);
        // The plan counts the shared file once: Day 1's folder plus one copy of the file, not two.
        ASSERT_EQ(plan.totalBytes(), own + shared);

        const auto trash = std::make_shared<test::FakeTrash>();
        if (!c.failing.isEmpty())
            trash->fail(folderOf(c.failing), QStringLiteral("Invalid cross-device link"));
        platform::ScopedServices scope(test::FakeTrash::services(trash));
        const Cleanup::Result2 result = Cleanup::run(plan, lib, false, false, std::nullopt);

        // When either holder fails, the file is still on disk under its other name, so only Day
        // 1's bytes count as freed even though two folders went.
        EXPECT_EQ(result.done.size(), c.failing.isEmpty() ? 3 : 2);
        EXPECT_EQ(result.freed, own + (c.sharedFreed ? shared : 0));
    }
}

namespace {

// A Trash that acts as the system's does, relative to the folder it is handed and only on the
// item that was checked, but puts what it takes into a folder of the test's own, so a test sees
// exactly which item went: the one checked, or whatever the path led to when the call came.
class RelativeTrash final : public platform::Trash {
public:
    // Creates the graveyard folder at once, so the first take can rename into it.
    explicit RelativeTrash(const QString& graveyard) : m_graveyard(graveyard) { QDir().mkpath(graveyard); }

    // Runs inside the next call, before it acts.
    std::function<void()> beforeActing;

    Result<void> moveToTrash(const platform::TrashItem& item) override { return take(item); }
    Result<void> remove(const platform::TrashItem& item) override { return take(item); }

    QStringList taken() const {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }

private:
    // Runs any pending hook, then reads the named entry again in the folder handle the run holds,
    // and refuses unless it is the item the run checked. The move is a renameat relative to that
    // folder's descriptor, so a path swapped above the folder does not change which item goes.
    Result<void> take(const platform::TrashItem& item) {
        // std::exchange empties the hook before calling it, so it fires for one call only.
        if (beforeActing)
            std::exchange(beforeActing, {})();
        const std::optional<ItemFacts> now = item.folder.entryFacts(item.name);
        if (!now || !now->sameItem(item.facts))
            return Failure{QStringLiteral("not the item that was checked")};
        std::lock_guard lock(m_mutex);
        // Each name is prefixed with a running count, such as "0 Other" and "1 Peaks Data", so
        // items of the same name stay apart and the order of takes shows.
        const QString name = QString::number(m_taken.size()) + u' ' + QFile::decodeName(item.name);
        if (::renameat(item.folder.fd(), item.name.constData(), AT_FDCWD,
                       QFile::encodeName(m_graveyard + u'/' + name).constData()) != 0)
            return Failure{QString::fromLocal8Bit(std::strerror(errno))};
        m_taken.append(name);
        return {};
    }

    const QString m_graveyard;
    // Guards m_taken between take() and taken().
    mutable std::mutex m_mutex;
    QStringList m_taken;
};

// Swaps two items in one step, as an attacker's loop does.
void exchange(const QString& a, const QString& b) {
    // RENAME_EXCHANGE swaps both names in one step, so at no moment is either path missing.
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                          QFile::encodeName(b).constData(), RENAME_EXCHANGE),
              0)
        << std::strerror(errno);
}

// A Trash that says every item went and touches nothing, counting its calls.
class NullTrash final : public platform::Trash {
public:
    Result<void> moveToTrash(const platform::TrashItem&) override {
        ++calls;
        return {};
    }
    Result<void> remove(const platform::TrashItem&) override {
        ++calls;
        return {};
    }
    // Atomic because calls made during the run are read by the test afterwards.
    std::atomic<int> calls{0};
};

// Services with only the Trash set; the other members keep their defaults.
platform::Services withTrash(std::shared_ptr<platform::Trash> trash) {
    platform::Services s;
    s.trash = std::move(trash);
    return s;
}

} // namespace

// "Render Files" swapped for a link to a folder outside the library, holding items of the same
// names, at four moments: before the run opens the folder, after it opened the folder for the
// first item and before the next item's check, in the middle of that check (while the item is
// being measured), and once the Trash has been called. The outside folder is never touched:
// a folder that is a link when it is to be opened is never used, and once opened, the folder
// held is the one acted in, so the items go from the library's own folder.
TEST_F(CleanupRunTest, AFolderSwappedForALinkNeverSendsTheRunOutside) {
    // The four moments for the swap, in the order they come during the run.
    enum class When { beforeTheFolder, beforeTheCheck, duringTheCheck, asTheTrashActs };
    struct Case {
        const char* what;
        When when;
        QStringList done;   // below "Render Files"
        QStringList errors; // the run's
    };
    const auto skipped = [](const char* name) -> QString {
        return QStringLiteral("Skipped ") + QLatin1String(name) +
               QStringLiteral(": failed the safety check just before deleting.");
    };
    // Only a swap before the folder is opened makes both items fail. At every later moment, both
    // items go from the library's own folder.
    const Case cases[] = {
        {"swapped before its folder is opened",
         When::beforeTheFolder,
         {},
         {skipped("Other"), skipped("Peaks Data")}},
        {"swapped after its folder was opened", When::beforeTheCheck, {"Other", "Peaks Data"}, {}},
        {"swapped while the item is measured", When::duringTheCheck, {"Other", "Peaks Data"}, {}},
        {"swapped as the Trash acts", When::asTheTrashActs, {"Other", "Peaks Data"}, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = TestEnv::freshDir(QStringLiteral("swap%1").arg(index++));
        const QString outside = folder + QStringLiteral("/Outside");
        // The outside folder holds items named like the library's, but with a file "theirs", so
        // anything taken from outside would show.
        FixtureFiles::writeRandom(outside + QStringLiteral("/Peaks Data/theirs"), 3000);
        FixtureFiles::writeRandom(outside + QStringLiteral("/Other/theirs"), 3000);
        LibraryBuilder builder(QStringLiteral("Lib"));
        builder.event(QStringLiteral("Day 1"))
            .media(QStringLiteral("A.mov"), 10'000)
            .render(QStringLiteral("Other/ours"), 3000)
            .render(QStringLiteral("Peaks Data/ours"), 3000);
        const QString lib = builder.write(folder);
        const QString day = lib + QStringLiteral("/Day 1");
        const QString render = day + QStringLiteral("/Render Files");
        const QString swapLink = day + QStringLiteral("/swap");
        // The link sits beside Render Files, and exchange trades the two names. After one swap,
        // the Render Files path is the link to Outside, and the real folder sits at "swap".
        FixtureFiles::makeLink(swapLink, outside);
        const CleanupPlan plan = Cleanup::plan(lib, {"Day 1"}, {Kind::render}, false);
        ASSERT_EQ(plan.targets.size(), 2);
        // Other is the first target and Peaks Data the second; the hooks act around Peaks Data's
        // check.
        ASSERT_EQ(plan.targets.at(1).url, render + QStringLiteral("/Peaks Data"));
        const QStringList outsideBefore = test::treeListing(outside);
        const auto swap = [&] { exchange(render, swapLink); };

        const auto trash = std::make_shared<RelativeTrash>(folder + QStringLiteral("/Taken"));
        platform::ScopedServices scope(withTrash(trash));
        std::optional<test::OpenGate> gate;
        Cleanup::Progress progress;
        if (c.when == When::duringTheCheck) {
            // The gate calls back on each open of Peaks Data, and the first open, during the run's
            // check, swaps the folders. Where the gate cannot be set up, the case is skipped with
            // its reason.
            gate.emplace(render + QStringLiteral("/Peaks Data"), [&](int opens) {
                if (opens == 1)
                    swap();
            });
            if (!*gate)
                GTEST_SKIP() << gate->reason().toStdString();
        } else if (c.when == When::beforeTheFolder || c.when == When::beforeTheCheck) {
            // Index 0 swaps when the first target is announced, before any folder is opened. Index
            // 1 swaps after Other has gone from the opened folder and before Peaks Data is
            // checked.
            const int at = c.when == When::beforeTheFolder ? 0 : 1;
            progress = [&, at](int i, qint64, const CleanupTarget&) {
                if (i == at)
                    swap();
            };
        } else {
            // Arms the hook when Peaks Data is announced, so the swap happens inside the Trash
            // call, after the check and before the rename.
            progress = [&](int i, qint64, const CleanupTarget&) {
                if (i == 1)
                    trash->beforeActing = swap;
            };
        }
        const Cleanup::Result2 result = Cleanup::run(plan, lib, true, false, std::nullopt, progress);
        // Dropping the gate ends its watch before the results are checked.
        gate.reset();

        EXPECT_EQ(test::treeListing(outside), outsideBefore) << "the outside folder is untouched";
        QStringList done;
        QStringList taken;
        for (const QString& name : c.done) {
            done.append(render + u'/' + name);
            // Expected names follow RelativeTrash's numbering: "0 Other", then "1 Peaks Data".
            taken.append(QString::number(taken.size()) + u' ' + name);
        }
        EXPECT_EQ(result.done, done);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(trash->taken(), taken);
        // What was taken is the library's own, never the outside's.
        for (const QString& name : trash->taken())
            EXPECT_TRUE(
                QFileInfo::exists(folder + QStringLiteral("/Taken/") + name + QStringLiteral("/ours")))
                << name.toStdString();
    }
}

// Event names that cannot be one file name, in a plan that did not come from the planner (a
// stored or hand-made one): each target fails its safety check, and nothing of the event whose
// name the path would be cut to is touched.
TEST_F(CleanupRunTest, ATargetWhoseEventIsNotOneNameFailsItsSafetyCheck) {
    const QString folder = TestEnv::freshDir(QStringLiteral("nul-run"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Day 1"))
        .media(QStringLiteral("a.mov"), 10'000)
        .proxy(QStringLiteral("a.mov"), 2000)
        .render(QStringLiteral("Peaks Data/peak"), 2000);
    const QString lib = builder.write(folder);
    // Names with an embedded NUL: cut at the NUL, "Day 1" + NUL + "x" would name the real Day 1,
    // whose items must stay.
    const QChar nul(0);
    const QStringList events = {QStringLiteral("Day 1") + nul + QStringLiteral("x"),
                                QStringLiteral("Day 1") + nul,
                                QString(nul),
                                QStringLiteral("Day 1/Render Files"),
                                QStringLiteral("."),
                                QStringLiteral(".."),
                                QStringLiteral("/"),
                                QString()};
    CleanupPlan plan;
    QStringList errors;
    for (const QString& event : events) {
        const QString day = lib + u'/' + event;
        // Hand-built targets in the field order path, kind, event and bytes, each given 4096
        // bytes.
        plan.targets.append({day + QStringLiteral("/Render Files/Peaks Data"), Kind::render, event, 4096});
        plan.targets.append(
            {day + QStringLiteral("/Transcoded Media/Proxy Media"), Kind::proxy, event, 4096});
        errors << QStringLiteral("Skipped Peaks Data: failed the safety check just before deleting.")
               << QStringLiteral("Skipped Proxy Media: failed the safety check just before deleting.");
        SCOPED_TRACE(event.toStdString());
        // originalsStillThere must refuse a proxy under each bad event name, even though Day 1
        // holds a.mov.
        EXPECT_FALSE(Cleanup::originalsStillThere(
            {day + QStringLiteral("/Transcoded Media/Proxy Media/a.mov"), Kind::proxy, event, 4096}, lib));
    }
    const QStringList before = test::treeListing(folder);

    const auto trash = std::make_shared<test::FakeTrash>();
    platform::ScopedServices scope(test::FakeTrash::services(trash));
    const Cleanup::Result2 result = Cleanup::run(plan, lib, true, false, deletionLog());
    // Nothing freed, nothing done, and one skip per target in plan order.
    EXPECT_EQ(result, (Cleanup::Result2{0, {}, errors}));
    EXPECT_TRUE(trash->calls().isEmpty()) << trash->calls().join(u'\n').toStdString();
    EXPECT_EQ(test::treeListing(folder), before);
}

// The originals an event's proxy and optimized files depend on are read once per event in a
// run, not once per target; yet what changed since the plan still counts: an original deleted,
// or a linked original's file gone, after planning keeps its proxy.
TEST_F(CleanupRunTest, ReadsAnEventsOriginalsOncePerRunAndStillChecksThemAgainstThePlan) {
    const QString folder = TestEnv::freshDir(QStringLiteral("once"));
    FixtureFiles::writeRandom(folder + QStringLiteral("/Elsewhere/L.mov"), 1000);
    LibraryBuilder builder(QStringLiteral("Lib"));
    // Day 1 has 30 originals, C00 to C29, each with a proxy. Every third one (i%3 == 0, ten of
    // them) sits in a Card subfolder. There is also a stray proxy with no original.
    auto& day1 = builder.event(QStringLiteral("Day 1")).proxy(QStringLiteral("stray.mov"), 100);
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("C%1.mov").arg(i, 2, 10, QLatin1Char('0'));
        day1.media(i % 3 ? name : QStringLiteral("Card/") + name, 100).proxy(name, 100);
    }
    // Day 2 has a stray optimized file, an optimized file for the linked original L.mov, and ten
    // originals D0 to D9, each with an optimized file.
    auto& day2 = builder.event(QStringLiteral("Day 2"))
                     .optimized(QStringLiteral("stray.mov"), 100)
                     .mediaLink(QStringLiteral("L.mov"), folder + QStringLiteral("/Elsewhere/L.mov"))
                     .optimized(QStringLiteral("L.mov"), 100);
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("D%1.mov").arg(i);
        day2.media(name, 100).optimized(name, 100);
    }
    const QString lib = builder.write(folder);
    const CleanupPlan plan = Cleanup::plan(lib, {"Day 1", "Day 2"}, {Kind::proxy, Kind::optimized}, false);
    // 41 targets: the 30 C proxies one by one plus 11 optimized files, the ten D files and L.
    ASSERT_EQ(plan.targets.size(), 41) << ::testing::PrintToString(plan);
    const QString c07 = lib + QStringLiteral("/Day 1/Transcoded Media/Proxy Media/C07.mov");
    const QString l = lib + QStringLiteral("/Day 2/Transcoded Media/High Quality Media/L.mov");

    // Each gate counts opens of one event's Original Media; the run must open each just once,
    // however many targets depend on it.
    test::OpenGate originals1(lib + QStringLiteral("/Day 1/Original Media"));
    test::OpenGate originals2(lib + QStringLiteral("/Day 2/Original Media"));
    if (!originals1)
        GTEST_SKIP() << originals1.reason().toStdString();
    // NullTrash touches nothing, so its count shows exactly how many targets passed their checks.
    const auto trash = std::make_shared<NullTrash>();
    platform::ScopedServices scope(withTrash(trash));
    for (const QString& planned : {c07, l})
        ASSERT_TRUE(std::any_of(plan.targets.cbegin(), plan.targets.cend(),
                                [&](const CleanupTarget& target) { return target.url == planned; }));
    // After planning, C07's original is deleted and L's linked file outside the library is
    // removed. Both targets must be skipped even though each folder is read only once.
    QFile::remove(lib + QStringLiteral("/Day 1/Original Media/C07.mov"));
    QFile::remove(folder + QStringLiteral("/Elsewhere/L.mov"));
    const Cleanup::Result2 result = Cleanup::run(plan, lib, true, false, std::nullopt);

    EXPECT_EQ(originals1.opens(), 1);
    EXPECT_EQ(originals2.opens(), 1);
    EXPECT_EQ(result.errors,
              (QStringList{QStringLiteral("Skipped C07.mov: its original is no longer in the event."),
                           QStringLiteral("Skipped L.mov: its original is no longer in the event.")}));
    // 39 is 41 less the two skipped, and each passing target reaches the Trash exactly once.
    EXPECT_EQ(result.done.size(), 39);
    EXPECT_EQ(trash->calls.load(), 39);
}
