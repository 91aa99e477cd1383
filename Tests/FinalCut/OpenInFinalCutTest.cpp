// Opening a library in Final Cut Pro, with the in-process fake Final Cut Pro on a virtual
// clock: the checks in their order, the hand-over and its 30 s time-out, the 45 s hang watch
// and its recovery, parking DeRoom on the way, and putting it back. The questions are
// answered from a script; what the user sees is read from the status line (with the clock's
// time of each change), the activity log and the error log.

#include "FinalCut/OpenInFinalCut.h"

#include "Catalogue/Logs/ActivityLog.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "Tests/Fakes/FakeAudioUnitRegistry.h"
#include "Tests/Fakes/FakeFinalCut/FakeFinalCut.h"
#include "Tests/Fakes/FakeFinalCut/ScriptFromJson.h"
#include "Tests/Fakes/FakeFinalCut/SocketFinalCut.h"
#include "Tests/Fakes/FakeRootFolder.h"
#include "Tests/Fakes/FakeScriptedMove.h"
#include "Tests/Fakes/ScaledClock.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Fixtures/CollectionRow.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

using namespace pellimor;
using namespace std::chrono_literals;

namespace {

// The default library name for every Flow library. The expected statuses, activity lines and alert
// texts below spell it out literally, so renaming it means editing them too.
const QString kName = QStringLiteral("Acme Promo");
// The name of each library's single project. The DeRoom risk and its alerts name this project.
const QString kProject = QStringLiteral("Podcast Ep 12");

// Questions answered from a list (an empty list dismisses), each recorded with the clock's
// time in whole seconds; `whileOpen` runs while an alert is up, as timers would.
class ScriptedQuestions final : public FinalCutQuestions {
public:
    // The clock is held by reference, so it must outlive the object. Flow declares `clock` before
    // `questions`, so the clock is built first and destroyed last.
    explicit ScriptedQuestions(test::VirtualClock& clock) : m_clock(clock) {}

    // Answers are taken from the front, one per ask, whatever the alert is. Once the list runs
    // out, every further alert counts as dismissed.
    QStringList answers;
    QList<FinalCutAlert> asked;
    // This grows in step with `asked`, so entry i is the whole-second time at which alert i was
    // put up.
    QList<qint64> askedAt;
    // Each call to `tell` is stored as "message / information", and no answer is taken for it.
    QStringList told;
    std::function<void()> whileOpen;

    std::optional<QString> ask(const FinalCutAlert& alert) override {
        asked.append(alert);
        askedAt.append(seconds());
        // `whileOpen` is emptied by std::exchange before it is called, so it runs for one alert
        // only. If the call starts a flow that asks again, that nested ask finds it empty instead
        // of recursing.
        if (whileOpen)
            std::exchange(whileOpen, {})();
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    }
    void tell(const QString& message, const QString& information) override {
        told.append(message + QStringLiteral(" / ") + information);
    }
    // Only the headlines, in the order asked, which is what the table test compares.
    QStringList messages() const {
        QStringList list;
        for (const FinalCutAlert& alert : asked)
            list.append(alert.message);
        return list;
    }
    // duration_cast truncates, so 70.9 s of clock reads as 70. This keeps the "SECONDS status"
    // lines stable when timers land between whole seconds.
    qint64 seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(m_clock.monotonic()).count();
    }

private:
    test::VirtualClock& m_clock;
};

// "tag message" for each line of the activity log, and "LEVEL area: message…" for the error
// log: the lines without their times.
QStringList activity() {
    QStringList lines;
    for (const QString& line : test::lines(ActivityLog::url())) {
        // Fields are separated by two spaces. The first field, the time, is dropped and the rest
        // are joined with single spaces, so "A  B  C" becomes "B C".
        const QStringList pieces = line.split(QStringLiteral("  "));
        lines.append(pieces.mid(1).join(QStringLiteral(" ")));
    }
    return lines;
}
QStringList errors() {
    QStringList lines;
    // section(' ', 1) keeps everything after the first single space, including double spaces
    // inside the message. That is why the expected error lines contain "  path:".
    for (const QString& line : test::lines(ErrorLog::url()))
        lines.append(line.section(QLatin1Char(' '), 1));
    return lines;
}

// Everything one open needs, in folders of the test's own: a catalogue, the virtual clock,
// a Final Cut Pro (when installed), the system-wide root, HOME with or without DeRoom, the
// registry, the mover, the logs.
class Flow {
public:
    // With `installed` false, `finalCut` stays null. Tests that need an app of their own, such as
    // HeldFlow and the socket tests, install it themselves.
    explicit Flow(bool installed = true, const QJsonObject& finalCutScript = {}) {
        // Every member initializer has run before this body: the folder, the HOME and
        // XDG_DATA_HOME overrides, the clock and the headless switch. So home already points
        // inside the fresh folder.
        QDir().mkpath(folder + "/home");
        // The app lives inside the test folder and follows the JSON script, for example {"hang":
        // true} or {"openAnswerMs": 40000}.
        if (installed)
            finalCut = std::make_unique<test::FakeFinalCut>(test::scriptFromJson(finalCutScript),
                                                            folder + "/Final Cut Pro.app");
        // The services are put in place before the catalogue and the flow exist. `scope` is
        // declared after the three fakes, so it is destroyed before them.
        platform::Services s;
        s.rootFolder = root;
        s.audioUnits = units;
        s.scriptedMove = mover;
        scope = std::make_unique<platform::ScopedServices>(s);
        catalog = env.makeCatalog();
        // Each status change is recorded as "<whole seconds> <status>". The receiver is the
        // catalogue itself, so the connection ends with it.
        QObject::connect(catalog.get(), &Catalog::statusChanged, catalog.get(), [this] {
            statuses.append(QString::number(questions->seconds()) + QLatin1Char(' ') + catalog->status());
        });
        // The flow takes the catalogue by reference and shares `questions`, so it must be
        // destroyed before the catalogue.
        flow = std::make_unique<OpenInFinalCut>(*catalog, questions);
    }
    ~Flow() {
        // The flow and the catalogue are released first, while the clock, the services and the
        // environment overrides still exist. Only then is the error log's headless flag set back
        // to its saved value.
        flow.reset();
        catalog.reset();
        ErrorLog::setHeadless(m_wasHeadless);
    }

    // A library with a readable database beside the test, whose project uses DeRoom on
    // `count` clips (no plug-ins without a count).
    LibraryInfo library(std::optional<qint64> count, const QString& name = kName) const {
        LibraryInfo library;
        // LibraryBuilder writes a library with a readable database under the test folder's
        // Libraries, so the database check passes.
        library.path = fixtures::LibraryBuilder(name).write(folder + "/Libraries");
        library.name = name;
        library.volumeName = QStringLiteral("Macintosh HD");
        EventInfo event;
        event.name = QStringLiteral("Podcast");
        ProjectInfo project;
        project.name = kProject;
        // Without a count the project has no plug-ins and carries no DeRoom risk. With a count,
        // the single plug-in use holds the clip count; the table shows 99 clips asking nothing
        // while 100 ask.
        if (count)
            project.plugins =
                QList<PluginUse>{{QStringLiteral("Audio"), QString(), QStringLiteral("DeRoom2"),
                                  fixtures::CollectionRow::audioUnitID("aufx", "ADR2", "Actz"), *count}};
        event.projects.append(project);
        library.events.append(event);
        return library;
    }

    // Runs the program for `span` of the clock.
    void run(std::chrono::seconds span) {
        // The predicate is never true, so the run never stops early and the whole span passes on
        // the virtual clock.
        clock->runUntil([] { return false; }, span, 300ms);
    }
    // Stops as soon as `done` is true, and returns whether that happened within `span` (300 s by
    // default).
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds span = 300s) {
        return clock->runUntil(done, span, 5s);
    }

    // Only Info.plist is written, inside Contents. PuttingDeRoomBack compares this tree as it was
    // before the park with the tree after the restore.
    static void installDeRoom(const QString& at) { test::writeFile(at + "/Contents/Info.plist", "deroom"); }

    // A new folder for each Flow. Every path used here (home, share, libraries, the app and the
    // root) lives under it, so cases never see each other's files.
    const QString folder = test::TestEnv::freshDir(QStringLiteral("open-flow"));
    // These overrides hold for the Flow's lifetime and are undone as the members are destroyed.
    test::ScopedEnvironment home{"HOME", folder + "/home"};
    test::ScopedEnvironment data{"XDG_DATA_HOME", folder + "/share"};
    test::CatalogTestEnv env{QStringLiteral("open-flow-catalog")};
    test::ScopedVirtualClock clock;
    std::unique_ptr<test::FakeFinalCut> finalCut;
    const std::shared_ptr<test::FakeRootFolder> root =
        std::make_shared<test::FakeRootFolder>(folder + "/root");
    const std::shared_ptr<test::FakeAudioUnitRegistry> units =
        std::make_shared<test::FakeAudioUnitRegistry>();
    const std::shared_ptr<test::FakeScriptedMove> mover = std::make_shared<test::FakeScriptedMove>();
    std::unique_ptr<platform::ScopedServices> scope;
    // Declared after `clock`, because its constructor dereferences it.
    const std::shared_ptr<ScriptedQuestions> questions = std::make_shared<ScriptedQuestions>(*clock);
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<OpenInFinalCut> flow;
    QStringList statuses;

private:
    // This is the last member, so it is initialized last. It saves whether the error log was
    // headless and turns headless off, so errors reach the file that `errors()` reads. The
    // destructor restores the saved value.
    bool m_wasHeadless = [] {
        const bool was = ErrorLog::headless();
        ErrorLog::setHeadless(false);
        return was;
    }();
};

} // namespace

TEST(OpenInFinalCut, TheAlertsAsTheyAreOffered) {
    // The clip count and project name end up in the alert text as "uses DeRoom 2 on 120 clips".
    const DeRoomRisk risk{QStringLiteral("Podcast"), kProject, 120};

    const FinalCutAlert backup = OpenInFinalCut::backupDriveAlert(QStringLiteral("Archive"));
    EXPECT_EQ(backup.style, FinalCutAlert::Style::warning);
    EXPECT_EQ(backup.message, QStringLiteral("This library is on a backup drive"));
    EXPECT_EQ(backup.information,
              QStringLiteral(
                  "“Archive” is marked as a backup drive. Working from a backup can leave your working copy "
                  "out of date. Open it anyway?"));
    EXPECT_EQ(backup.buttons, (QStringList{"Cancel", "Open Anyway"}));
    // Default and cancel are both index 0, so each of them means "Cancel" and leaves the library
    // unopened.
    EXPECT_EQ(backup.defaultButton, 0);
    EXPECT_EQ(backup.cancelButton, 0);

    const FinalCutAlert open = DeRoomPark::openAlert(kName, risk);
    EXPECT_EQ(open.style, FinalCutAlert::Style::warning);
    EXPECT_EQ(open.message, QStringLiteral("Acme Promo can freeze Final Cut Pro"));
    EXPECT_EQ(open.information,
              QStringLiteral(
                  "“Podcast Ep 12” uses DeRoom 2 on 120 clips. Final Cut Pro 12.4 hung on a timeline like "
                  "that: it waits forever while DeRoom is created, and quitting doesn’t help because the "
                  "next launch opens the same timeline. Parking DeRoom moves it out of Audio Units so this "
                  "library can open. Those clips show the effect as missing until you put DeRoom back, and "
                  "Final Cut has to quit before it goes back. Final Cut will be asked to quit first."));
    // Parking is the default (index 0) and Cancel is the cancel choice (index 1). Open Anyway
    // comes only from choosing that third button.
    EXPECT_EQ(open.buttons, (QStringList{"Park DeRoom and Open", "Cancel", "Open Anyway"}));
    EXPECT_EQ(open.defaultButton, 0);
    EXPECT_EQ(open.cancelButton, 1);

    const FinalCutAlert recovery = DeRoomPark::recoveryAlert(kName, risk);
    EXPECT_EQ(recovery.style, FinalCutAlert::Style::critical);
    EXPECT_EQ(recovery.message, QStringLiteral("Final Cut Pro hasn’t answered"));
    EXPECT_EQ(recovery.information,
              QStringLiteral(
                  "It’s been a while since Acme Promo was handed over, and Final Cut still isn’t "
                  "responding. “Podcast Ep 12” uses DeRoom 2 on 120 clips, which is enough to freeze the "
                  "timeline load. Parking DeRoom force-quits Final Cut and opens the library again. Keep "
                  "waiting if it may still be opening."));
    EXPECT_EQ(recovery.buttons, (QStringList{"Keep Waiting", "Park DeRoom and Reopen"}));
    EXPECT_EQ(recovery.defaultButton, 0);
    // There is no cancel button, so a dismissed recovery alert cannot mean cancel. confirmRecovery
    // treats it as keep waiting, as the last call below shows.
    EXPECT_EQ(recovery.cancelButton, std::nullopt);

    // Every answer but the ones named cancels, or keeps waiting.
    test::ScopedVirtualClock clock;
    // Each confirm call takes one answer from the front of the list. The fourth confirmOpen and
    // the third confirmRecovery find the list empty.
    ScriptedQuestions questions(*clock);
    questions.answers = {"Park DeRoom and Open", "Open Anyway", "Cancel"};
    EXPECT_EQ(DeRoomPark::confirmOpen(questions, kName, risk), DeRoomPark::Choice::parkAndOpen);
    EXPECT_EQ(DeRoomPark::confirmOpen(questions, kName, risk), DeRoomPark::Choice::openAnyway);
    EXPECT_EQ(DeRoomPark::confirmOpen(questions, kName, risk), DeRoomPark::Choice::cancel);
    EXPECT_EQ(DeRoomPark::confirmOpen(questions, kName, risk), DeRoomPark::Choice::cancel); // dismissed
    questions.answers = {"Park DeRoom and Reopen", "Keep Waiting"};
    EXPECT_TRUE(DeRoomPark::confirmRecovery(questions, kName, risk));
    EXPECT_FALSE(DeRoomPark::confirmRecovery(questions, kName, risk));
    EXPECT_FALSE(DeRoomPark::confirmRecovery(questions, kName, risk)); // dismissed
}

// Each case gets a fresh Flow and one openInFCP call. It then compares the recorded statuses, the
// new activity lines, the whole error log, the alert headlines, where the library ended up, the
// park state and the registry restarts.
TEST(OpenInFinalCut, FromTheChecksToFinalCutPro) {
    enum class Where { beside, unplugged, noDatabase, backupDrive };
    enum class DeRoom { none, inHome, systemWide, parked };
    // Every field has a default, so a case names only what differs from the plain setup. That
    // setup is a library beside the test, no DeRoom, Final Cut installed, nothing running and a
    // 200 s run.
    struct Case {
        const char* name = "";
        Where where = Where::beside;
        std::optional<qint64> count = {};
        bool installed = true;
        QJsonObject finalCutScript = {};
        QJsonObject runningScript = {}; // a Final Cut Pro already running, when not empty
        DeRoom deroom = DeRoom::none;
        std::optional<platform::ScriptedMove::Outcome> moverAnswer = {};
        QStringList answers = {};
        std::chrono::seconds run = 200s;
        QStringList statuses = {}; // "SECONDS status", in order
        QStringList activity = {};
        QStringList errors = {};
        QStringList asked = {};     // the alerts' messages
        QList<qint64> askedAt = {}; // when, where it matters
        bool opened = false;        // the library reached Final Cut Pro
        bool parkedAfter = false;
    };
    // The timings these cases rely on: an unanswered hand-over times out at 30 s, and a running
    // app that ignores quit is given up on at 15 s, as the quit-failed status shows.
    const QString opening = QStringLiteral("Opening Acme Promo in Final Cut Pro…");
    const QString opened = QStringLiteral("Opened Acme Promo in Final Cut Pro.");
    const QString openedParked = QStringLiteral(
        "Opened Acme Promo. DeRoom stays parked until you put it back (Final Cut ▸ Put DeRoom Back).");
    const QString freeze = QStringLiteral("Acme Promo can freeze Final Cut Pro");
    const QString hung = QStringLiteral("Final Cut Pro hasn’t answered");
    // In the keep-waiting case the recovery alert comes at 0 + 45 + 25 = 70 s and again at 70 + 45
    // + 25 = 140 s. The next one would fall at 210 s, past the 150 s run, so three answers are
    // enough. A reply after the 30 s time-out still sets the status when it is a success at 40 s,
    // but is dropped when it is an error.
    const QList<Case> cases = {
        {.name = "the drive is unplugged",
         .where = Where::unplugged,
         .statuses = {"0 Studio isn't connected."}},
        {.name = "no library database",
         .where = Where::noDatabase,
         .statuses = {"0 “Acme Promo” has no library database, so Final Cut Pro can't open it."},
         .activity = {"open-in-fcp refused Acme Promo PATH no library database"},
         .errors = {"ERROR open-in-final-cut: The library has no library database, so Final Cut Pro can't "
                    "open it.  "
                    "path: PATH"}},
        {.name = "a backup drive, answered Cancel",
         .where = Where::backupDrive,
         .answers = {"Cancel"},
         .asked = {"This library is on a backup drive"}},
        {.name = "a backup drive, opened anyway",
         .where = Where::backupDrive,
         .answers = {"Open Anyway"},
         .statuses = {"0 " + opening, "0 " + opened},
         .activity = {"open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH"},
         .asked = {"This library is on a backup drive"},
         .opened = true},
        {.name = "no Final Cut Pro",
         .installed = false,
         .statuses = {"0 Final Cut Pro isn't installed on this Mac."},
         .activity = {"open-in-fcp failed Acme Promo PATH Final Cut Pro isn't installed"},
         .errors = {"ERROR open-in-final-cut: Final Cut Pro isn't installed on this Mac."}},
        {.name = "DeRoom on 99 clips: no question",
         .count = 99,
         .statuses = {"0 " + opening, "0 " + opened},
         .activity = {"open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH"},
         .opened = true},
        {.name = "DeRoom on 100 clips, answered Cancel",
         .count = 100,
         .answers = {"Cancel"},
         .activity = {"open-in-fcp cancelled deroom Acme Promo Podcast Ep 12 100"},
         .asked = {freeze}},
        {.name = "opened anyway, Final Cut Pro hangs, keep waiting twice",
         .count = 100,
         .finalCutScript = {{"hang", true}},
         .answers = {"Open Anyway", "Keep Waiting", "Keep Waiting"},
         .run = 150s,
         // 45 s after the hand-over it is asked, and given up on 25 s later; the second time
         // the status line already says so.
         .statuses = {"0 " + opening, "0 " + opened, "70 Still waiting on Final Cut Pro."},
         .activity = {"open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH",
                      "open-in-fcp hang Acme Promo Podcast Ep 12 100",
                      "open-in-fcp hang Acme Promo Podcast Ep 12 100"},
         .asked = {freeze, hung, hung},
         .askedAt = {0, 70, 140},
         .opened = true},
        {.name = "opened anyway, Final Cut Pro hangs, answered: it is forced to quit and DeRoom parked",
         .count = 100,
         .finalCutScript = {{"hang", true}},
         .deroom = DeRoom::inHome,
         .answers = {"Open Anyway", "Park DeRoom and Reopen"},
         .statuses = {"0 " + opening, "0 " + opened,
                      "70 Force-quitting Final Cut Pro so DeRoom can be parked…",
                      "70 Moving DeRoom out of Audio Units…",
                      "70 DeRoom is parked. Opening Acme Promo in Final Cut Pro…", "70 " + openedParked},
         .activity = {"open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH",
                      "open-in-fcp hang Acme Promo Podcast Ep 12 100",
                      "deroom-park quit Acme Promo force=true", "deroom-park moved Acme Promo",
                      "open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH"},
         .asked = {freeze, hung},
         .opened = true,
         .parkedAfter = true},
        {.name = "opened anyway, Final Cut Pro hangs, DeRoom was parked meanwhile",
         .count = 100,
         .finalCutScript = {{"hang", true}},
         .deroom = DeRoom::parked,
         .answers = {"Open Anyway"},
         .statuses = {"0 " + opening, "0 " + opened,
                      "70 Final Cut Pro hasn’t answered. DeRoom is already parked."},
         .activity = {"open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH",
                      "open-in-fcp hang Acme Promo deroom already parked"},
         .asked = {freeze},
         .opened = true,
         .parkedAfter = true},
        {.name = "parked and opened",
         .count = 100,
         .deroom = DeRoom::inHome,
         .answers = {"Park DeRoom and Open"},
         .statuses = {"0 Quitting Final Cut Pro so DeRoom can be parked…",
                      "0 Moving DeRoom out of Audio Units…",
                      "0 DeRoom is parked. Opening Acme Promo in Final Cut Pro…", "0 " + openedParked},
         .activity = {"deroom-park quit Acme Promo force=false", "deroom-park moved Acme Promo",
                      "open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH"},
         .asked = {freeze},
         .opened = true,
         .parkedAfter = true},
        {.name = "park and open, DeRoom already parked",
         .count = 100,
         .deroom = DeRoom::parked,
         .answers = {"Park DeRoom and Open"},
         .statuses = {"0 Quitting Final Cut Pro so DeRoom can be parked…",
                      "0 Moving DeRoom out of Audio Units…",
                      "0 DeRoom is parked. Opening Acme Promo in Final Cut Pro…", "0 " + openedParked},
         .activity = {"deroom-park quit Acme Promo force=false", "deroom-park alreadyParked Acme Promo",
                      "open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH"},
         .asked = {freeze},
         .opened = true,
         .parkedAfter = true},
        {.name = "park and open, DeRoom not installed",
         .count = 100,
         .answers = {"Park DeRoom and Open"},
         .statuses = {"0 Quitting Final Cut Pro so DeRoom can be parked…",
                      "0 Moving DeRoom out of Audio Units…", "0 " + opening, "0 " + opened},
         .activity = {"deroom-park quit Acme Promo force=false", "deroom-park notInstalled Acme Promo",
                      "open-in-fcp start Acme Promo PATH", "open-in-fcp ok Acme Promo PATH"},
         .asked = {freeze},
         .opened = true},
        {.name = "Final Cut Pro will not quit: nothing moves, nothing opens",
         .count = 100,
         .runningScript = {{"ignoreQuit", true}},
         .deroom = DeRoom::inHome,
         .answers = {"Park DeRoom and Open"},
         .statuses = {"0 Quitting Final Cut Pro so DeRoom can be parked…",
                      "15 Final Cut Pro is still open. Quit it, then try again. DeRoom was not moved."},
         .activity = {"deroom-park quit Acme Promo force=false", "deroom-park quit-failed Acme Promo"},
         .errors = {"ERROR deroom: Final Cut Pro did not quit, so DeRoom was not moved."},
         .asked = {freeze}},
        {.name = "the administrator prompt dismissed: nothing opens",
         .count = 100,
         .deroom = DeRoom::systemWide,
         .moverAnswer = platform::ScriptedMove::Outcome{true, {}, 1, "User canceled. (-128)"},
         .answers = {"Park DeRoom and Open"},
         .statuses = {"0 Quitting Final Cut Pro so DeRoom can be parked…",
                      "0 Moving DeRoom out of Audio Units…",
                      "0 DeRoom was left installed. The library was not opened."},
         .activity = {"deroom-park quit Acme Promo force=false",
                      "deroom-park failed Acme Promo DeRoom was left installed. The library was not opened."},
         .errors =
             {"ERROR deroom: DeRoom could not be moved out: DeRoom was left installed. The library was not "
              "opened."},
         .asked = {freeze}},
        {.name = "no answer for 30 s, success at 40 s",
         .finalCutScript = {{"openAnswerMs", 40000}},
         .statuses = {"0 " + opening,
                      "30 Final Cut Pro didn't respond while opening Acme Promo. It may be busy.",
                      "40 " + opened},
         .activity = {"open-in-fcp start Acme Promo PATH",
                      "open-in-fcp timeout Acme Promo PATH no response within 30s",
                      "open-in-fcp ok Acme Promo PATH"},
         .opened = true},
        {.name = "a failure after the time-out is dropped",
         .finalCutScript = {{"openAnswer", "error:The library is locked."}, {"openAnswerMs", 40000}},
         .statuses = {"0 " + opening,
                      "30 Final Cut Pro didn't respond while opening Acme Promo. It may be busy."},
         .activity = {"open-in-fcp start Acme Promo PATH",
                      "open-in-fcp timeout Acme Promo PATH no response within 30s"}},
        {.name = "a failure",
         .finalCutScript = {{"openAnswer", "error:The library is locked."}, {"openAnswerMs", 2000}},
         .statuses = {"0 " + opening, "2 Couldn't open Acme Promo in Final Cut Pro. The library is locked."},
         .activity = {"open-in-fcp start Acme Promo PATH",
                      "open-in-fcp failed Acme Promo PATH The library is locked."},
         .errors =
             {"ERROR open-in-final-cut: The library could not be opened in Final Cut Pro. The library is "
              "locked.  path: PATH"}},
    };
    for (const Case& c : cases) {
        // All cases share one test, so the trace tags every failure with its case name.
        SCOPED_TRACE(c.name);
        Flow flow(c.installed, c.finalCutScript);
        // The instance is launched before the open, so a park must quit it first. With ignoreQuit
        // it never quits.
        if (!c.runningScript.isEmpty())
            flow.finalCut->launch(test::scriptFromJson(c.runningScript));
        if (c.deroom == DeRoom::inHome)
            Flow::installDeRoom(DeRoomPark::userComponentPath());
        if (c.deroom == DeRoom::systemWide)
            Flow::installDeRoom(DeRoomPark::systemComponentPath());
        // The parked state is built by hand: the component sits next to the record file under
        // componentName, and the record names the user path it came from. So isParked is true
        // before the flow starts.
        if (c.deroom == DeRoom::parked) {
            const QString parked =
                QFileInfo(DeRoomPark::recordFile()).absolutePath() + "/" + DeRoomPark::componentName;
            Flow::installDeRoom(parked);
            test::writeFile(DeRoomPark::recordFile(),
                            DeRoomPark::encode({DeRoomPark::userComponentPath(), parked}));
        }
        // Only the system-wide case scripts the move's outcome. The outcome given there makes the
        // move fail, so nothing gets parked.
        if (c.moverAnswer)
            flow.mover->answer(*c.moverAnswer);
        flow.questions->answers = c.answers;

        // Built before the location changes, so the unplugged and no-database cases keep the name
        // and plug-ins but point elsewhere.
        LibraryInfo library = flow.library(c.count);
        if (c.where == Where::unplugged) {
            // The path is on a Studio volume under the volumes root that is never created. The
            // flow stops at time 0 with only a status line.
            library.path = test::TestEnv::volumesRoot() + "/Studio/Acme Promo.fcpbundle";
            library.volumeName = QStringLiteral("Studio");
        } else if (c.where == Where::noDatabase) {
            library.path = flow.folder + "/Empty/Acme Promo.fcpbundle";
            // An empty bundle folder with no database, which the flow refuses with an activity
            // line and an error.
            QDir().mkpath(library.path);
        } else if (c.where == Where::backupDrive) {
            library.volumeName = QStringLiteral("Archive");
            // Marks the volume named Archive as a backup to match `volumeName`, so the backup
            // question comes first.
            flow.catalog->setBackup(true, std::nullopt, QStringLiteral("Archive"));
        }
        // Only the activity lines that this case adds are compared.
        const QStringList activityBefore = activity();

        // openInFCP may ask its questions and start a park before it returns. The rest happens on
        // the virtual clock during `run`.
        flow.flow->openInFCP(library);
        flow.run(c.run);

        // The logged lines carry the Flow's own library path, which differs from case to case.
        // `withPath` writes that path into the expected lines wherever they say PATH.
        const auto withPath = [&](QStringList lines) {
            lines.replaceInStrings(QStringLiteral("PATH"), library.path);
            return lines;
        };
        const auto lines = [](const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); };
        // Each list is joined into one string, so a mismatch prints both lists in full.
        EXPECT_EQ(lines(flow.statuses), lines(c.statuses));
        EXPECT_EQ(lines(activity().mid(activityBefore.size())), lines(withPath(c.activity)));
        EXPECT_EQ(lines(errors()), lines(withPath(c.errors)));
        EXPECT_EQ(lines(flow.questions->messages()), lines(c.asked));
        if (!c.askedAt.isEmpty()) {
            EXPECT_EQ(flow.questions->askedAt, c.askedAt);
        }
        // True if any running instance holds the library path. With no `finalCut`, as in the
        // not-installed case, it stays false.
        bool reached = false;
        if (flow.finalCut) {
            for (const qint64 pid : flow.finalCut->instances())
                reached = reached || flow.finalCut->instance(pid)->libraries().contains(library.path);
        }
        EXPECT_EQ(reached, c.opened);
        EXPECT_EQ(DeRoomPark::isParked(), c.parkedAfter);
        // The registrar restarts after a park that moved something, and only then.
        EXPECT_EQ(flow.units->restarts(), c.parkedAfter && c.deroom == DeRoom::inHome ? 1 : 0);
        // If DeRoom was in the user folder but no park happened, the component must still be
        // there.
        if (c.deroom == DeRoom::inHome && !c.parkedAfter) {
            EXPECT_TRUE(QFileInfo::exists(DeRoomPark::userComponentPath()));
        }
        // No case leaves a park still running once its run is over.
        EXPECT_FALSE(flow.flow->isParkingDeRoom());
    }
}

namespace {

// A Final Cut Pro whose answers to the hand-over the test gives, one request at a time, and
// that never answers whether it is responsive. It runs until it is forced to quit.
class HeldOpens final : public test::FakeFinalCutApp::Processes {
public:
    // One open request: the library, the flow's context object for the reply, and the callback,
    // which takes nullopt for success or an error text.
    struct Request {
        QString library;
        // The QPointer goes null if the context object is destroyed, and `answer` checks it before
        // replying.
        QPointer<QObject> context;
        platform::FinalCutApp::OpenCompletion completion;
    };

    // One process id while running. forceTerminate clears it, while `terminate` reports success
    // but leaves it running, so a normal quit never takes effect.
    QList<qint64> running() const override { return m_runs ? QList<qint64>{4101} : QList<qint64>{}; }
    bool terminate(qint64) override { return true; }
    bool forceTerminate(qint64) override {
        ++forced;
        m_runs = false;
        return true;
    }
    // Stores the request without replying; the test replies later through `answer`.
    void open(const QString& library, QObject* context,
              platform::FinalCutApp::OpenCompletion completion) override {
        requests.append({library, context, std::move(completion)});
    }
    // Counts each responsiveness question and replies false. The reply is queued on the context's
    // event loop, so it arrives after the caller has returned.
    void answers(qint64, std::chrono::seconds, QObject* context, std::function<void(bool)> done) override {
        ++questions;
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
    }
    // `request` counts from 0 in the order the opens arrived. Nothing is called once the context
    // is gone.
    void answer(int request, const std::optional<QString>& error = std::nullopt) {
        if (requests.at(request).context)
            requests.at(request).completion(error);
    }

    QList<Request> requests;
    // OnlyTheNewestRequestIsReported checks that this stays 0 when a hang watch finds its request
    // is no longer the newest.
    int questions = 0;
    // Each force-quit adds one here and stops the process from being listed.
    int forced = 0;

private:
    bool m_runs = true;
};

// A Flow without the scripted app, plus an app installed in the test folder whose processes are a
// HeldOpens.
struct HeldFlow {
    Flow flow{false};
    const std::shared_ptr<HeldOpens> held = std::make_shared<HeldOpens>();
    // The initializer uses `flow` and `held`, which are declared above and therefore already
    // built.
    const std::shared_ptr<test::FakeFinalCutApp> app = [this] {
        auto made =
            test::FakeFinalCutApp::installed(flow.folder + "/Final Cut Pro.app", QStringLiteral("11.1"));
        made->setProcesses(held);
        return made;
    }();
    // Puts `app` in place for the HeldFlow's lifetime.
    test::ScopedFinalCutApp scope{app};

    // Unhooks `held` from `app` in the destructor body, so it runs before any member is destroyed
    // and while `scope` still has `app` installed.
    ~HeldFlow() { app->setProcesses(nullptr); }
};

} // namespace

// Requests are numbered in open order: Alpha 0, Beta 1, Gamma 2, Beta again 3, Delta 4, Alpha
// again 5.
TEST(OpenInFinalCut, OnlyTheNewestRequestIsReported) {
    HeldFlow f;
    Flow& flow = f.flow;
    const LibraryInfo alpha = flow.library(std::nullopt, QStringLiteral("Alpha"));
    const LibraryInfo beta = flow.library(std::nullopt, QStringLiteral("Beta"));

    flow.flow->openInFCP(alpha);
    flow.run(10s);
    flow.flow->openInFCP(beta);
    flow.run(2s);
    // The clock is at 12 s here. Alpha's success is ignored because Beta, opened at 10 s, is
    // newer.
    f.held->answer(0); // Alpha's late answer, after Beta was asked for
    // The run ends at 35 s. Alpha's time-out at 0 + 30 s adds no status line either.
    flow.run(23s);     // Alpha's time-out at 30 s comes and goes
    f.held->answer(1);
    flow.run(60s); // and Beta's, at 40 s, after its answer
    // Beta's answer at 35 s gives the only third line. Beta's own time-out at 10 + 30 = 40 s comes
    // after its answer and adds nothing.
    EXPECT_EQ(flow.statuses.join('\n').toStdString(), "0 Opening Alpha in Final Cut Pro…\n10 Opening Beta in "
                                                      "Final Cut Pro…\n35 Opened Beta in Final Cut Pro.");

    // A risky library opened anyway, then another: the first one's hang watch finds itself old.
    flow.questions->answers = {"Open Anyway"};
    // Gamma has 120 clips, so "Open Anyway" is taken and the request is answered at once. By the
    // time its hang watch is due, Beta's later open is the newest request.
    flow.flow->openInFCP(flow.library(120, QStringLiteral("Gamma")));
    f.held->answer(2);
    flow.run(10s);
    flow.flow->openInFCP(beta);
    flow.run(100s);
    // Neither a responsiveness question nor a recovery alert came; the one alert is Gamma's freeze
    // question.
    EXPECT_EQ(f.held->questions, 0);
    EXPECT_EQ(flow.questions->asked.size(), 1);

    // While the recovery alert is open, a newer request starts: the answer to the old alert
    // parks nothing and forces nothing.
    flow.statuses.clear();
    // The first answer opens Delta anyway. The second answers Delta's recovery alert with park and
    // reopen.
    flow.questions->answers = {"Open Anyway", "Park DeRoom and Reopen"};
    flow.flow->openInFCP(flow.library(120, QStringLiteral("Delta")));
    f.held->answer(4);
    bool recoveryOpen = false;
    // After 44 s the hang watch is not yet due. `whileOpen` is set before the next run, during
    // which it is.
    flow.run(44s);
    // This runs inside `ask` for the recovery alert, so Alpha, which has no plug-ins, becomes the
    // newest request while the alert is up.
    flow.questions->whileOpen = [&] {
        recoveryOpen = true;
        flow.flow->openInFCP(alpha);
    };
    flow.run(10s);
    EXPECT_TRUE(recoveryOpen);
    EXPECT_EQ(flow.questions->messages().last(), QStringLiteral("Final Cut Pro hasn’t answered"));
    // The recovery answer belongs to Delta's alert, which is no longer newest, so nothing is
    // force-quit or parked and the status stays on Alpha.
    EXPECT_EQ(f.held->forced, 0);
    EXPECT_FALSE(flow.flow->isParkingDeRoom());
    EXPECT_EQ(flow.catalog->status(), QStringLiteral("Opening Alpha in Final Cut Pro…"));
}

TEST(OpenInFinalCut, ALibraryForgottenMeanwhileOnlyGetsItsStatusLine) {
    HeldFlow f;
    Flow& flow = f.flow;
    const LibraryInfo alpha = flow.library(std::nullopt, QStringLiteral("Alpha"));
    (*flow.catalog).seed({.libraries = QList<LibraryInfo>{alpha}});
    flow.flow->openInFCP(alpha);
    flow.catalog->forget(alpha);
    f.held->answer(0);
    flow.run(60s);
    EXPECT_EQ(flow.catalog->status(), QStringLiteral("Opened Alpha in Final Cut Pro."));
    EXPECT_TRUE(flow.catalog->libraries().isEmpty());
}

TEST(OpenInFinalCut, ASecondParkWhileOneRunsReturnsAtOnce) {
    Flow flow;
    // quitDelayMs keeps the running instance from quitting for 2 s, so Alpha's park is still
    // waiting on the quit when Beta is opened.
    flow.finalCut->launch(test::scriptFromJson({{"quitDelayMs", 2000}}));
    Flow::installDeRoom(DeRoomPark::userComponentPath());
    flow.questions->answers = {"Park DeRoom and Open", "Park DeRoom and Open"};
    const LibraryInfo alpha = flow.library(120, QStringLiteral("Alpha"));
    const LibraryInfo beta = flow.library(150, QStringLiteral("Beta"));

    flow.flow->openInFCP(alpha);
    // Parking starts inside the call, before any clock time passes.
    ASSERT_TRUE(flow.flow->isParkingDeRoom());
    const QStringList activityBefore = activity();
    // Beta's freeze question is asked and answered with park. Because a park is already running,
    // the call returns without logging or changing the status.
    flow.flow->openInFCP(beta);
    EXPECT_EQ(activity(), activityBefore);
    EXPECT_EQ(flow.statuses, QStringList{"0 Quitting Final Cut Pro so DeRoom can be parked…"});

    // After the run only Alpha was parked and opened. Beta never reached Final Cut Pro, and the
    // registrar restarted once.
    flow.run(60s);
    EXPECT_EQ(activity().join('\n').toStdString(),
              "deroom-park quit Alpha force=false\nderoom-park moved Alpha\nopen-in-fcp start Alpha " +
                  alpha.path.toStdString() + "\nopen-in-fcp ok Alpha " + alpha.path.toStdString());
    EXPECT_EQ(flow.questions->asked.size(), 2);
    EXPECT_EQ(flow.catalog->status(),
              QStringLiteral(
                  "Opened Alpha. DeRoom stays parked until you put it back (Final Cut ▸ Put DeRoom Back)."));
    EXPECT_FALSE(flow.flow->isParkingDeRoom());
    EXPECT_EQ(flow.units->restarts(), 1);
}

TEST(OpenInFinalCut, PuttingDeRoomBack) {
    Flow flow;
    const QString installed = DeRoomPark::userComponentPath();
    // The component's place once parked: next to the record file, under componentName.
    const QString parked =
        QFileInfo(DeRoomPark::recordFile()).absolutePath() + "/" + DeRoomPark::componentName;

    // Nothing parked.
    flow.flow->putDeRoomBack();
    EXPECT_EQ(flow.catalog->status(), QStringLiteral("DeRoom is not parked."));
    EXPECT_TRUE(activity().isEmpty());

    // Parked on the way to an open; Final Cut Pro runs with the library.
    Flow::installDeRoom(installed);
    // The component's tree before parking, compared below with the tree after the restore.
    const QStringList before = test::treeContents(installed);
    flow.questions->answers = {"Park DeRoom and Open"};
    flow.flow->openInFCP(flow.library(120));
    // Waits on the virtual clock, for at most 300 s, until the status begins with "Opened ".
    ASSERT_TRUE(flow.runUntil([&] { return flow.catalog->status().startsWith("Opened "); }));
    ASSERT_TRUE(DeRoomPark::isParked());
    const QStringList activityParked = activity();

    // The instance that opened the library is still running, so this call only tells the user. No
    // file moves and no activity line is added.
    flow.flow->putDeRoomBack();
    EXPECT_EQ(flow.catalog->status(), QStringLiteral("Quit Final Cut Pro before putting DeRoom back."));
    EXPECT_EQ(
        flow.questions->told,
        QStringList{"Quit Final Cut Pro first / DeRoom stays parked while Final Cut Pro is open. Putting it "
                    "back now would freeze the next launch of a timeline that still uses it. Nothing was "
                    "moved."});
    EXPECT_TRUE(QFileInfo::exists(parked));
    EXPECT_FALSE(QFileInfo::exists(installed));
    EXPECT_EQ(activity(), activityParked);

    // Once it has quit.
    for (const qint64 pid : flow.finalCut->instances())
        flow.finalCut->instance(pid)->forceQuit();
    // With every instance force-quit, the parked copy moves back to the user path.
    flow.flow->putDeRoomBack();
    EXPECT_EQ(flow.catalog->status(),
              QStringLiteral("DeRoom is back in Audio Units. Open Final Cut Pro when you want it."));
    EXPECT_EQ(test::treeContents(installed), before);
    EXPECT_FALSE(DeRoomPark::isParked());
    EXPECT_EQ(activity().mid(activityParked.size()), QStringList{"deroom-restore ok"});
    // Two restarts: one for the park and one for this restore.
    EXPECT_EQ(flow.units->restarts(), 2);
    EXPECT_TRUE(errors().isEmpty());

    // A record whose parked copy is gone stays, and says so.
    test::writeFile(DeRoomPark::recordFile(), DeRoomPark::encode({installed + "-elsewhere", parked}));
    // The parked copy was moved back above, so the parked path in this record is empty. The record
    // is kept and isParked stays true.
    flow.flow->putDeRoomBack();
    const QString missing = QStringLiteral("The parked DeRoom file is missing, so it was not put back.");
    EXPECT_EQ(flow.catalog->status(), missing);
    EXPECT_EQ(activity().last(), "deroom-restore failed " + missing);
    EXPECT_EQ(errors(), QStringList{"ERROR deroom: DeRoom could not be put back: " + missing});
    EXPECT_TRUE(DeRoomPark::isParked());
}

TEST(OpenInFinalCut, NothingReachesTheErrorLogWhileHeadless) {
    Flow flow(false);
    // Headless is switched on after Flow's constructor turned it off. Flow's destructor restores
    // the flag saved at construction.
    ErrorLog::setHeadless(true);
    LibraryInfo library = flow.library(std::nullopt);
    flow.flow->openInFCP(library); // Final Cut Pro is not installed
    library.path = flow.folder + "/Empty/Acme Promo.fcpbundle";
    QDir().mkpath(library.path);
    flow.flow->openInFCP(library); // no library database
    test::writeFile(DeRoomPark::recordFile(), "{");
    flow.flow->putDeRoomBack(); // an unreadable record
    // One activity line per failing call (not installed, no database, unreadable record), but no
    // error log file is created.
    EXPECT_EQ(activity().size(), 3);
    EXPECT_FALSE(QFileInfo::exists(ErrorLog::url()));
}

// The program that stands for Final Cut Pro, started as a real process from the application
// folder TOVLIN_FCP_APP names.
TEST(OpenInFinalCut, ARealOpenStartsTheApplicationWithTheLibrary) {
    // The Flow has no scripted app. The app used here is a separate program installed under the
    // test folder.
    Flow flow(false);
    // Real time: the program answers in it.
    test::ScopedScaledClock realTime(1);
    // installApp returns an empty path when it cannot install, and the test stops there.
    const QString app = test::SocketFinalCut::installApp(flow.folder + "/Applications", "11.1", {});
    ASSERT_FALSE(app.isEmpty());
    test::ScopedSocketFinalCut scope(app);
    const LibraryInfo library = flow.library(std::nullopt);

    // waitUntil runs in real time until the program's reply moves the status off "Opening…".
    flow.flow->openInFCP(library);
    ASSERT_TRUE(test::waitUntil(
        [&] { return flow.catalog->status() != QStringLiteral("Opening Acme Promo in Final Cut Pro…"); }));
    EXPECT_EQ(flow.catalog->status(), QStringLiteral("Opened Acme Promo in Final Cut Pro."));
    qint64 pid = 0;
    EXPECT_TRUE(test::waitUntil([&] {
        // Polls until the service lists a running process, then asks that process for its log and
        // looks for "open <library path>". `pid` is 0 while nothing runs.
        const QList<qint64> running = platform::services().finalCut->running();
        pid = running.value(0);
        if (!pid)
            return false;
        const std::optional<QJsonObject> reply = test::SocketFinalCut::request(pid, {{"op", "log"}}, 30s);
        return reply && reply->value("log").toArray().contains(QJsonValue("open " + library.path));
    }));
}

// "Open Anyway" on a risky library with the stand-in program: it says it took the library, and
// when it then stops answering the hang watch asks whether to park DeRoom and reopen.
TEST(OpenInFinalCut, TheHangWatchAsksTheRealApplicationAndOffersRecovery) {
    Flow flow(false);
    // 45 s of watching and 25 s of asking pass in a few seconds; the program runs in real time.
    test::ScopedScaledClock clock(20);
    const QString app =
        test::SocketFinalCut::installApp(flow.folder + "/Applications", "11.1", {{"hang", true}});
    ASSERT_FALSE(app.isEmpty());
    test::ScopedSocketFinalCut scope(app);
    // Only one answer is given, so the recovery alert finds the list empty and is dismissed, which
    // means keep waiting.
    flow.questions->answers = {"Open Anyway"};

    flow.flow->openInFCP(flow.library(100));
    // 45 s of watching plus 25 s of asking is 70 s of clock, about 3.5 s of real time at a scale
    // of 20.
    ASSERT_TRUE(test::waitUntil([&] { return flow.questions->asked.size() == 2; }));
    EXPECT_EQ(flow.questions->messages(),
              (QStringList{"Acme Promo can freeze Final Cut Pro", "Final Cut Pro hasn’t answered"}));
    // The success status is set exactly once, even though the hang watch follows it. On failure
    // the message prints every status.
    EXPECT_EQ(flow.statuses.filter(QStringLiteral("Opened Acme Promo in Final Cut Pro.")).size(), 1)
        << flow.statuses.join(" | ").toStdString();
    // This is the status a dismissed recovery alert leaves behind.
    EXPECT_EQ(flow.catalog->status(), QStringLiteral("Still waiting on Final Cut Pro."));
}
