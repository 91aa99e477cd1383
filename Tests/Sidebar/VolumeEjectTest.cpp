// Ejecting a drive: the start-up disk and mounted-volume rules, the decisions after the
// unmount and after the eject, and the eject itself over a scripted ejector — refusals that
// never reach the system, every outcome, one completion per eject, the guard, and several
// ejects at once. Drives are folders under the test's own volumes root.

#include "Sidebar/VolumeEject.h"

#include "App/ToolbarSegmentRule.h"
#include "Tests/Fakes/FakeEjector.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

using namespace pellimor;
using Answer = platform::Ejector::Answer;
using test::FakeEjector;
using VolumeEject::Outcome;

namespace pellimor::VolumeEject {
// Google Test finds this printer by argument-dependent lookup, which is why it sits in Outcome's
// own namespace; failure messages then show the kind and text rather than raw bytes. The kinds are
// looked up by the enum's integer value, so their order has to follow the enum's.
static void PrintTo(const Outcome& outcome, std::ostream* out) {
    static const char* const kinds[] = {"refused", "failed", "ejected", "busy"};
    *out << kinds[static_cast<int>(outcome.kind)] << "(" << outcome.message.toStdString() << ")";
}
} // namespace pellimor::VolumeEject

namespace {

// Labels each answer for SCOPED_TRACE by its integer value, so this table's order has to follow
// the Answer enum's, as kAnswers does.
const char* answerName(Answer answer) {
    static const char* const names[] = {"done",         "noConnection", "noDiskObject", "busy",
                                        "notPermitted", "notMounted",   "unsupported",  "other"};
    return names[static_cast<int>(answer)];
}

// The eight answers the decision tests walk through; the afterUnmount table is asserted to have
// exactly this many rows.
const QList<Answer> kAnswers = {Answer::done,        Answer::noConnection, Answer::noDiskObject,
                                Answer::busy,        Answer::notPermitted, Answer::notMounted,
                                Answer::unsupported, Answer::other};

// Every expected message below is built around this name, and the scripted tests also plug a
// folder by it.
const QString kName = QStringLiteral("Studio");
const Outcome kCannot = Outcome::refused(QStringLiteral("Studio can’t be ejected, so it was left mounted."));
// A failure says why: that no disk service runs, or what the disk service said, or that it
// said nothing.
const QString kNoService = QStringLiteral("No disk service (udisks2) runs on this computer.");
// Given when the disk service's words are empty or only blanks, as in the "  " case further down.
const QString kNoReason = QStringLiteral("The disk service gave no reason.");
// A failure while the drive is still mounted: the fixed lead sentence, then the reason.
const Outcome kCouldNot =
    Outcome::failed(QStringLiteral("Couldn’t eject Studio. It was left mounted. ") + kNoReason);
const Outcome kNoDiskService =
    Outcome::failed(QStringLiteral("Couldn’t eject Studio. It was left mounted. ") + kNoService);
// For when the eject step answered done but the mount folder is still there afterwards.
const Outcome kStayed =
    Outcome::failed(QStringLiteral("Couldn’t eject Studio. It was left mounted. The disk "
                                   "service said it was done, but the drive is still mounted."));
// For when the unmount succeeded but the eject step failed, so the drive is gone from its folder
// yet the disk was not ejected.
const Outcome kUnmountedOnly = Outcome::failed(
    QStringLiteral("Unmounted Studio. The disk itself did not eject, and it was not forced. ") + kNoReason);

// A volumes root of the test's own, with drive folders plugged in on demand, and a scripted
// ejector in place of the system's.
class VolumeEjectTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so root exists before volumesRoot points the
    // environment variable at it, and ejector exists before scope installs its services.
    const QString root = test::TestEnv::freshDir(QStringLiteral("eject-volumes"));
    test::ScopedEnvironment volumesRoot{"TOVLIN_VOLUMES_ROOT", root};
    // Shared, so the installed services and the test see the same fake; the scripted test swaps in
    // a fresh one for each case.
    std::shared_ptr<FakeEjector> ejector = std::make_shared<FakeEjector>();
    platform::ScopedServices scope{FakeEjector::services(ejector)};
    QObject window; // what a completion is guarded by

    // A folder directly under root counts as a mounted drive. EXPECT_TRUE rather than ASSERT_TRUE
    // because Google Test's fatal assertions cannot be used in a function that returns a value.
    QString plug(const QString& name) const {
        const QString mount = QDir(root).filePath(name);
        EXPECT_TRUE(QDir().mkpath(mount));
        return mount;
    }

    // Ejects and waits for the completion; the outcomes it heard (one, when all is well).
    QList<Outcome> ejectAndWait(const QString& mount, const QString& name = kName) {
        // Held by shared pointer and captured by value, so a completion arriving after this
        // function returns still writes into a list that exists.
        auto heard = std::make_shared<QList<Outcome>>();
        VolumeEject::eject(
            mount, name, [heard](const Outcome& outcome) { heard->append(outcome); }, &window);
        // Waits for the first outcome only; the runQueued call below then gives a second
        // completion the chance to arrive and show up as an extra entry.
        EXPECT_TRUE(test::waitUntil([&] { return !heard->isEmpty(); }));
        // Every answer the ejector queued has been delivered, and whatever it queued in turn:
        // a second completion would have come by now.
        test::runQueued(4);
        // Tests compare this with a one-element list, so a duplicate completion fails them.
        return *heard;
    }
};

TEST_F(VolumeEjectTest, startupDiskIsTheRootTheDataVolumeAndWhatLiesOnTheRootsDevice) {
    const QString drive = plug(QStringLiteral("Studio"));
    struct Case {
        QString path;
        bool startup;
    };
    // "/." and "//System/Volumes/Data/" show that paths are normalised before they are compared;
    // both missing paths give false rather than an error.
    const Case cases[] = {
        {QStringLiteral("/"), true},
        {QStringLiteral("/."), true},
        {QStringLiteral("/System/Volumes/Data"), true},
        {QStringLiteral("//System/Volumes/Data/"), true},
        {drive, false},                                 // a drive, plugged in
        {QDir(root).filePath("Unplugged"), false},      // a drive, not there
        {QStringLiteral("/proc"), false},               // another file system
        {QStringLiteral("/no/such/folder/here"), false} // cannot be examined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(VolumeEject::startupMount(c.path), c.startup);
    }
}

// Only the root or an existing folder one level under the volumes root counts: a trailing slash is
// accepted, while a subfolder, an unplugged name and the volumes root itself are not mounted.
TEST_F(VolumeEjectTest, mountedMeansTheRootOrAVolumeDirectlyUnderTheVolumesRoot) {
    const QString drive = plug(QStringLiteral("Studio"));
    EXPECT_TRUE(VolumeEject::isMounted(QStringLiteral("/")));
    EXPECT_TRUE(VolumeEject::isMounted(drive));
    EXPECT_TRUE(VolumeEject::isMounted(drive + QStringLiteral("/")));
    EXPECT_FALSE(VolumeEject::isMounted(QDir(drive).filePath(QStringLiteral("Projects"))));
    EXPECT_FALSE(VolumeEject::isMounted(QDir(root).filePath(QStringLiteral("Archive"))));
    EXPECT_FALSE(VolumeEject::isMounted(root));
    // Removing the folder is how these tests unplug a drive.
    ASSERT_TRUE(QDir(drive).removeRecursively());
    EXPECT_FALSE(VolumeEject::isMounted(drive));
}

// afterUnmount takes whether the drive is still mounted, the unmount's answer and the name; an
// empty result means "go on to eject". The mounted flag is checked first: busy while mounted gives
// busy, but busy once the folder is gone gives ejected. Only noConnection and noDiskObject give
// the same result either way.
TEST_F(VolumeEjectTest, afterTheUnmountStillMountedDecidesBeforeTheAnswer) {
    struct Case {
        Answer answer;
        std::optional<Outcome> whileMounted; // none: eject next
        std::optional<Outcome> onceGone;
    };
    const Case cases[] = {
        {Answer::done, std::nullopt, std::nullopt},
        {Answer::noConnection, kNoDiskService, kNoDiskService}, // nothing was tried
        {Answer::noDiskObject, kCannot, kCannot},
        {Answer::busy, Outcome::busy(), Outcome::ejected()},
        {Answer::notPermitted, kCannot, Outcome::ejected()},
        {Answer::notMounted, kCouldNot, Outcome::ejected()},
        {Answer::unsupported, kCouldNot, Outcome::ejected()},
        {Answer::other, kCouldNot, Outcome::ejected()},
    };
    // Keeps the table in step with kAnswers, so each answer has a row.
    ASSERT_EQ(std::size(cases), size_t(kAnswers.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(answerName(c.answer));
        EXPECT_EQ(VolumeEject::afterUnmount(true, c.answer, kName), c.whileMounted);
        EXPECT_EQ(VolumeEject::afterUnmount(false, c.answer, kName), c.onceGone);
    }
}

// Still mounted: busy stays busy, done becomes kStayed, noConnection names the missing service,
// and any other answer is kCouldNot. Gone: done, unsupported and notMounted count as ejected; any
// other answer is the unmounted-only failure, e.g. other plus gone gives kUnmountedOnly.
TEST_F(VolumeEjectTest, afterTheEjectStillMountedDecidesBeforeTheAnswer) {
    for (const Answer answer : kAnswers) {
        SCOPED_TRACE(answerName(answer));
        const Outcome stayed = answer == Answer::busy           ? Outcome::busy()
                               : answer == Answer::done         ? kStayed
                               : answer == Answer::noConnection ? kNoDiskService
                                                                : kCouldNot;
        EXPECT_EQ(VolumeEject::afterEject(true, answer, kName), stayed);
        const bool gone =
            answer == Answer::done || answer == Answer::unsupported || answer == Answer::notMounted;
        const Outcome unmountedOnly =
            answer == Answer::noConnection
                ? Outcome::failed(QStringLiteral("Unmounted Studio. The disk itself did not eject, and it "
                                                 "was not forced. ") +
                                  kNoService)
                : kUnmountedOnly;
        EXPECT_EQ(VolumeEject::afterEject(false, answer, kName), gone ? Outcome::ejected() : unmountedOnly);
    }
}

// The disk service's own words are the reason, on one line and ended as a sentence; with no
// disk service there are none to give, whatever the bus said.
TEST_F(VolumeEjectTest, aFailureGivesTheDiskServicesOwnWords) {
    const QString lead = QStringLiteral("Couldn’t eject Studio. It was left mounted. ");
    struct Case {
        Answer answer;
        QString detail;
        QString reason;
    };
    // The first case shows the newline and its indentation folding into one space, with a full
    // stop added. The second shows a detail already ending in a full stop keeping just one. A
    // blank detail falls back to kNoReason, and noConnection ignores the bus text entirely.
    const Case cases[] = {
        {Answer::other, QStringLiteral("Error unmounting /dev/sdb1:\n  target is busy"),
         QStringLiteral("The disk service answered: Error unmounting /dev/sdb1: target is busy.")},
        {Answer::notMounted, QStringLiteral("Device /dev/sdb1 is not mounted."),
         QStringLiteral("The disk service answered: Device /dev/sdb1 is not mounted.")},
        {Answer::other, QStringLiteral("  "), kNoReason},
        {Answer::noConnection, QStringLiteral("The name org.freedesktop.UDisks2 was not provided"),
         kNoService},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail.toStdString());
        EXPECT_EQ(VolumeEject::afterUnmount(true, c.answer, kName, c.detail),
                  Outcome::failed(lead + c.reason));
        if (c.answer != Answer::noConnection) {
            EXPECT_EQ(VolumeEject::afterEject(true, c.answer, kName, c.detail),
                      Outcome::failed(lead + c.reason));
        }
    }
    // The unmounted-only sentence ends with the service's words in the same way.
    EXPECT_EQ(
        VolumeEject::afterEject(false, Answer::other, kName, QStringLiteral("Drive is locked")),
        Outcome::failed(QStringLiteral("Unmounted Studio. The disk itself did not eject, and it was not "
                                       "forced. The disk service answered: Drive is locked.")));
}

// Two outcomes are equal only when both their kind and their message match.
TEST_F(VolumeEjectTest, outcomesAreEqualByCaseAndText) {
    EXPECT_EQ(Outcome::refused(QStringLiteral("a")), Outcome::refused(QStringLiteral("a")));
    EXPECT_NE(Outcome::refused(QStringLiteral("a")), Outcome::refused(QStringLiteral("b")));
    EXPECT_NE(Outcome::refused(QStringLiteral("a")), Outcome::failed(QStringLiteral("a")));
    EXPECT_NE(Outcome::busy(), Outcome::ejected());
}

// Refusals come synchronously, which is why capturing heard by reference is enough here and why it
// is checked before the event loop runs.
TEST_F(VolumeEjectTest, theStartupDiskAndAnAbsentDriveAreRefusedAtOnceWithoutAskingTheSystem) {
    struct Case {
        QString mount;
        QString name;
        Outcome outcome;
    };
    const Case cases[] = {
        {QStringLiteral("/"), QStringLiteral("Macintosh HD"),
         Outcome::refused(QStringLiteral("Macintosh HD is the startup disk, so it was left mounted."))},
        {QStringLiteral("/System/Volumes/Data"), QStringLiteral("Data"),
         Outcome::refused(QStringLiteral("Data is the startup disk, so it was left mounted."))},
        // Unplugged between the confirmation and the eject.
        {QDir(root).filePath(QStringLiteral("Gone")), QStringLiteral("Gone"),
         Outcome::refused(QStringLiteral("Gone is not mounted."))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mount.toStdString());
        QList<Outcome> heard;
        VolumeEject::eject(
            c.mount, c.name, [&](const Outcome& outcome) { heard.append(outcome); }, &window);
        EXPECT_EQ(heard, QList<Outcome>{c.outcome}); // before any turn of the event loop
    }
    // No refusal reached the fake: it recorded no unmount or eject call.
    EXPECT_TRUE(ejector->calls().isEmpty());
}

// Each script gives the unmount's answer, the eject's answer, the step at which the mount folder
// disappears, and optionally the service's words. For example, "gone despite a dissent" answers
// busy, but the folder vanishes on unmount, so afterUnmount sees the drive gone and reports
// ejected without an eject call. In "unmounted, the disk refused", the unmount is done and the
// folder vanishes, the eject answers other, and the result is kUnmountedOnly.
TEST_F(VolumeEjectTest, everyScriptedRoadEndsInItsOneOutcome) {
    using Vanish = FakeEjector::Vanish;
    struct Case {
        const char* name;
        FakeEjector::Script script;
        QList<Outcome> outcome;
        QStringList calls; // after the mount path
        bool mountedAfter;
    };
    const Case cases[] = {
        {"unmounted, and the drive cannot be ejected",
         {Answer::done, Answer::unsupported, Vanish::onUnmount},
         {Outcome::ejected()},
         {"unmount", "eject"},
         false},
        {"unmounted and ejected",
         {Answer::done, Answer::done, Vanish::onEject},
         {Outcome::ejected()},
         {"unmount", "eject"},
         false},
        {"in use", {Answer::busy, Answer::done, Vanish::never}, {Outcome::busy()}, {"unmount"}, true},
        {"not allowed", {Answer::notPermitted, Answer::done, Vanish::never}, {kCannot}, {"unmount"}, true},
        {"other failure", {Answer::other, Answer::done, Vanish::never}, {kCouldNot}, {"unmount"}, true},
        {"other failure, in the service's words",
         {Answer::other, Answer::done, Vanish::never,
          QStringLiteral("Error unmounting /dev/sdb1: target is busy")},
         {Outcome::failed(
             QStringLiteral("Couldn’t eject Studio. It was left mounted. The disk service answered: "
                            "Error unmounting /dev/sdb1: target is busy."))},
         {"unmount"},
         true},
        {"gone despite a dissent",
         {Answer::busy, Answer::done, Vanish::onUnmount},
         {Outcome::ejected()},
         {"unmount"},
         false},
        {"no disk service",
         {Answer::noConnection, Answer::done, Vanish::never},
         {kNoDiskService},
         {"unmount"},
         true},
        {"unknown to the disk service",
         {Answer::noDiskObject, Answer::done, Vanish::never},
         {kCannot},
         {"unmount"},
         true},
        {"unmount said done, volume stayed",
         {Answer::done, Answer::done, Vanish::never},
         {kStayed},
         {"unmount", "eject"},
         true},
        {"the eject found it in use",
         {Answer::done, Answer::busy, Vanish::never},
         {Outcome::busy()},
         {"unmount", "eject"},
         true},
        {"unmounted, the disk refused",
         {Answer::done, Answer::other, Vanish::onUnmount},
         {kUnmountedOnly},
         {"unmount", "eject"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mount = plug(kName);
        // A new fake for each case, so calls() holds only this case's requests; the inner scope
        // installs it for this iteration.
        ejector = std::make_shared<FakeEjector>();
        platform::ScopedServices inner(FakeEjector::services(ejector));
        ejector->script(mount, c.script);

        EXPECT_EQ(ejectAndWait(mount), c.outcome);
        QStringList expectedCalls;
        for (const QString& call : c.calls)
            expectedCalls.append(call + u' ' + mount);
        EXPECT_EQ(ejector->calls(), expectedCalls);
        // Checks that the Vanish setting decided whether the folder survived.
        EXPECT_EQ(VolumeEject::isMounted(mount), c.mountedAfter);
        // Unplugged again so the next case starts from a fresh folder.
        QDir(mount).removeRecursively();
    }
}

TEST_F(VolumeEjectTest, theCompletionComesLaterOnceAndNotAtAllAfterTheWindowClosed) {
    const QString mount = plug(kName);
    ejector->script(mount, {Answer::done, Answer::unsupported, FakeEjector::Vanish::onUnmount});
    // While holding, the fake keeps requests pending until release(i) delivers the i-th pending
    // one; held() counts them.
    ejector->hold(true);

    int heard = 0;
    auto closing = std::make_unique<QObject>();
    VolumeEject::eject(
        mount, kName, [&](const Outcome&) { ++heard; }, closing.get());
    EXPECT_EQ(heard, 0);
    ASSERT_EQ(ejector->held(), 1);

    // The window closes while the system is still at it: its answers touch nothing.
    closing.reset();
    ejector->release(0);
    test::runQueued(4);
    EXPECT_EQ(heard, 0);
    // That unmount answer was done and the folder vanished, which would normally lead to an eject
    // request. With the guard object destroyed, none is made and the completion never runs.
    EXPECT_EQ(ejector->held(), 0) << "nothing more is asked for a closed window";
}

TEST_F(VolumeEjectTest, severalEjectsRunAtOnceAndEachHearsItsOwnAnswer) {
    const QString studio = plug(QStringLiteral("Studio"));
    const QString archive = plug(QStringLiteral("Archive"));
    ejector->script(studio, {Answer::busy, Answer::done, FakeEjector::Vanish::never});
    ejector->script(archive, {Answer::done, Answer::unsupported, FakeEjector::Vanish::onUnmount});
    ejector->hold(true);

    QList<std::pair<QString, Outcome>> heard;
    for (const auto& [mount, name] :
         {std::pair{studio, QStringLiteral("Studio")}, std::pair{archive, QStringLiteral("Archive")}})
        VolumeEject::eject(
            mount, name,
            [&heard, name](const Outcome& o) {
                // The name is captured by value so each completion labels its own drive.
                heard.append({name, o});
            },
            &window);
    // Both unmounts are pending before either answers, so the ejects run side by side.
    ASSERT_EQ(ejector->held(), 2);

    // Archive answers first, then its eject step; Studio's unmount answers last.
    ejector->release(1);
    // Archive's answer freed one place and its eject request took it, so two are pending again.
    ASSERT_EQ(ejector->held(), 2);
    ejector->release(1);
    ejector->release(0);
    ASSERT_TRUE(test::waitUntil([&] { return heard.size() == 2; }));
    // Completions arrive in the order the answers were released, not the order the ejects started.
    EXPECT_EQ(heard.value(0), std::pair(QStringLiteral("Archive"), Outcome::ejected()));
    EXPECT_EQ(heard.value(1), std::pair(QStringLiteral("Studio"), Outcome::busy()));
}

TEST_F(VolumeEjectTest, selfTestPassesUnderAnyVolumesRootAndPutsTheSegmentRuleInForce) {
    // An empty optional runs the self-test under the system's volumes root instead of the test's
    // own.
    for (const std::optional<QString>& volumes : {std::optional<QString>(root), std::optional<QString>()}) {
        SCOPED_TRACE(volumes.value_or(QStringLiteral("(the system's)")).toStdString());
        test::ScopedEnvironment variable("TOVLIN_VOLUMES_ROOT", volumes);
        EXPECT_TRUE(VolumeEject::selfTest());
        EXPECT_TRUE(ToolbarContrast::installed());
    }
    // Neither self-test asked the ejector for anything.
    EXPECT_TRUE(ejector->calls().isEmpty());
}

} // namespace
