// The plan on fixture libraries: what would go, what stays and why, and that planning changes
// nothing on disk.

#include "FreeUpSpace/Cleanup.h"
#include "Tests/Fakes/FakeFinalCutApp.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/FreeUpSpace/CleanupPrinters.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pellimor;
using fixtures::FixtureDatabase;
using fixtures::LibraryBuilder;
using test::TestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;

namespace {

// The plan lists targets in the kinds' own order (proxy, optimized, render), whatever order a set
// of kinds is built in; the test of whole folders checks this with a reversed set.
const QSet<GeneratedKind> kAllKinds = {GeneratedKind::proxy, GeneratedKind::optimized, GeneratedKind::render};
// Compared character for character with the plan's blocker, so any change to the wording in
// Cleanup must be made here too.
const QString kNotALibrary = QStringLiteral("This isn't a Final Cut Pro library.");
// Expected only when the last argument of `Cleanup::plan` asks for the check and the fake app
// reports running processes.
const QString kQuitFirst =
    QStringLiteral("Quit Final Cut Pro first — it must not be running while files are deleted.");

// The target the plan should make of `url`, measured from the file system's blocks.
CleanupTarget expected(const QString& url, GeneratedKind kind, const QString& event) {
    // The event given here is the name the plan must report for the target, which is the requested
    // event name and not a path.
    return CleanupTarget{url, kind, event, FixtureFiles::allocatedSize(url)};
}

// A plan with no targets and exactly one blocker: the shape of every refusal that stops the whole
// plan rather than one event.
CleanupPlan blockedBy(const QString& blocker) {
    return CleanupPlan{{}, {blocker}};
}

// A file whose name is given as the file system's bytes, so it need not be UTF-8.
void writeNative(const QByteArray& path, const QByteArray& bytes) {
    // The path goes to the system as raw bytes, so a name such as "bad\xff" is created exactly and
    // is not converted through QString; O_TRUNC makes a second write to the same name replace it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // ASSERT_* in a void helper ends only the helper, so the calling test keeps running after this
    // failure and reports its own mismatches too.
    ASSERT_GE(fd, 0) << path.toStdString();
    // A short write counts as a failure: the whole byte count must go out in one call.
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

} // namespace

// Only one of the two proxies has an original on disk. The event is noted first as having a
// missing linked original; then the proxy made from it is named as kept.
TEST(CleanupPlan, KeepsProxiesWhoseLinkedOriginalIsMissing) {
    const QString folder = TestEnv::freshDir(QStringLiteral("eventc"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("EventC"))
        .media(QStringLiteral("real.mov"), 50'000)
        .mediaLink(QStringLiteral("gone.mov"), QStringLiteral("/nowhere/gone.mov"))
        .proxy(QStringLiteral("real.mov"), 20'000)
        .proxy(QStringLiteral("gone.mov"), 20'000);
    const QString lib = builder.write(folder);

    // The last argument is false, so whether Final Cut Pro runs is not checked; the test of a
    // running app shows what true adds.
    const CleanupPlan plan = Cleanup::plan(lib, {"EventC"}, {GeneratedKind::proxy}, false);
    // The target is the single file real.mov and not the Proxy Media folder, because that folder
    // still holds gone.mov, which must stay.
    const CleanupPlan wanted{
        {expected(lib + "/EventC/Transcoded Media/Proxy Media/real.mov", GeneratedKind::proxy, "EventC")},
        {"“EventC”: 1 linked original file is missing (gone.mov). Proxy and optimized files made from it are "
         "kept; everything else can be removed.",
         "“EventC”: kept 1 proxy file with no original in this event, so Final Cut could not recreate it "
         "(gone.mov)."}};
    EXPECT_EQ(plan, wanted);
}

// Three: x.mov has an original and goes, leaving exactly three kept names, so no "and N more".
// Five: none of its five optimized files matches x.mov, so all are kept; three names are listed in
// sorted order and the other two are counted.
TEST(CleanupPlan, NamesTheFirstThreeKeptFilesAndCountsTheRest) {
    const QString folder = TestEnv::freshDir(QStringLiteral("kept"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    auto& three = builder.event(QStringLiteral("Three")).media(QStringLiteral("x.mov"), 1000);
    for (const char* name : {"c.mov", "x.mov", "a.mov", "b.mov"})
        three.proxy(QString::fromLatin1(name), 1000);
    auto& five = builder.event(QStringLiteral("Five")).media(QStringLiteral("x.mov"), 1000);
    for (const char* name : {"e.mov", "d.mov", "c.mov", "b.mov", "a.mov"})
        five.optimized(QString::fromLatin1(name), 1000);
    const QString lib = builder.write(folder);

    // Blockers follow the order of the requested events, so "Three" comes before "Five". "Five"
    // gives no target at all.
    const CleanupPlan plan = Cleanup::plan(lib, {"Three", "Five"}, kAllKinds, false);
    const CleanupPlan wanted{
        {expected(lib + "/Three/Transcoded Media/Proxy Media/x.mov", GeneratedKind::proxy, "Three")},
        {"“Three”: kept 3 proxy files with no original in this event, so Final Cut could not recreate them "
         "(a.mov, b.mov, c.mov).",
         "“Five”: kept 5 optimized files with no original in this event, so Final Cut could not recreate "
         "them "
         "(a.mov, b.mov, c.mov and 2 more)."}};
    EXPECT_EQ(plan, wanted);
}

// Two cases are shown here. A proxy folder whose every visible file has an original goes whole,
// and a proxy such as A002 matches an original filed in a subfolder (Card). Render items are
// offered one per visible entry of "Render Files", so ".hidden" is not offered, and analysis files
// are never offered.
TEST(CleanupPlan, OffersWholeFoldersAndRenderItemsMeasuredFromTheirBlocks) {
    const QString folder = TestEnv::freshDir(QStringLiteral("whole"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Day 1"))
        .media(QStringLiteral("A001.mov"), 300'000)
        .media(QStringLiteral("Card/A002.mov"), 300'000)
        .proxy(QStringLiteral("A001.mov"), 40'000)
        .proxy(QStringLiteral("A002.mov"), 40'000)
        .proxy(QStringLiteral(".DS_Store"), 6000)
        .optimized(QStringLiteral("A001.mov"), 120'000)
        .render(QStringLiteral("High Quality Media/one/r1.mov"), 70'000)
        .render(QStringLiteral("High Quality Media/r2.mov"), 30'000)
        .render(QStringLiteral("Peaks Data"), 9000)
        .render(QStringLiteral(".hidden"), 9000)
        .analysis(QStringLiteral("a.bin"), 5000);
    // The Day 2 proxy folder is created empty, with no files in it.
    builder.event(QStringLiteral("Day 2"))
        .media(QStringLiteral("B.mov"), 1000)
        .folder(QStringLiteral("Transcoded Media/Proxy Media"));
    const QString lib = builder.write(folder);
    const QString day1 = lib + "/Day 1";

    // Targets are grouped by event in the requested order, then by kind within each event.
    const CleanupPlan plan = Cleanup::plan(lib, {"Day 1", "Day 2"}, kAllKinds, false);
    const QList<CleanupTarget> targets = {
        expected(day1 + "/Transcoded Media/Proxy Media", GeneratedKind::proxy, "Day 1"),
        expected(day1 + "/Transcoded Media/High Quality Media", GeneratedKind::optimized, "Day 1"),
        expected(day1 + "/Render Files/High Quality Media", GeneratedKind::render, "Day 1"),
        expected(day1 + "/Render Files/Peaks Data", GeneratedKind::render, "Day 1"),
        // An empty proxy folder has no orphans: it goes whole.
        expected(lib + "/Day 2/Transcoded Media/Proxy Media", GeneratedKind::proxy, "Day 2"),
    };
    EXPECT_EQ(plan, (CleanupPlan{targets, {}}));

    // The total must equal the sum of each target's allocated blocks, recomputed here from the
    // disk and not taken from the plan.
    qint64 blocks = 0;
    for (const CleanupTarget& target : targets)
        blocks += FixtureFiles::allocatedSize(target.url);
    EXPECT_EQ(plan.totalBytes(), blocks);
    // The sum is 315,000 logical bytes. The total must exceed it because blocks round sizes up and
    // the proxy folder's .DS_Store, which goes with the folder, is included.
    EXPECT_GT(plan.totalBytes(), 40'000 + 40'000 + 6000 + 120'000 + 70'000 + 30'000 + 9000)
        << "the hidden file of the proxy folder goes with it and counts";
    // A default plan has no targets and totals zero.
    EXPECT_EQ(CleanupPlan().totalBytes(), 0);

    // Only the kinds asked for, and always in the kinds' own order.
    const CleanupPlan renderOnly = Cleanup::plan(lib, {"Day 1"}, {GeneratedKind::render}, false);
    // Only Day 1's two render targets, which sit at positions two and three of the full list.
    EXPECT_EQ(renderOnly.targets, targets.mid(2, 2));
    const CleanupPlan reversed = Cleanup::plan(
        lib, {"Day 1"}, {GeneratedKind::render, GeneratedKind::optimized, GeneratedKind::proxy}, false);
    // A set of kinds written in reverse order still yields proxy, optimized, render: the first
    // four targets, all of Day 1.
    EXPECT_EQ(reversed.targets, targets.mid(0, 4));
}

// Four matches are covered. " (fcpN)" is ignored on either side, as with IMG_1 and DJI_2. The
// extension and its case are ignored, as with .mov against .MP4. Composed and decomposed accents
// match. Music Track.mov has no original and is kept, so the optimized files go one by one in name
// order.
TEST(CleanupPlan, MatchesOptimizedFilesToOriginalsByBaseName) {
    const QString folder = TestEnv::freshDir(QStringLiteral("basename"));
    const QString composed = QStringLiteral("Caf\u00e9 #1 50%?.mov");
    const QString decomposed = QStringLiteral("Cafe\u0301 #1 50%?.MP4");
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Ev"))
        .media(QStringLiteral("IMG_1.MP4"), 1000)
        .media(QStringLiteral("DJI_2 (fcp1).mp4"), 1000)
        .media(decomposed, 1000)
        .optimized(QStringLiteral("IMG_1 (fcp2).mov"), 2000)
        .optimized(QStringLiteral("DJI_2.mov"), 2000)
        .optimized(QStringLiteral("Music Track.mov"), 2000)
        .optimized(composed, 2000);
    const QString lib = builder.write(folder);
    const QString optimized = lib + "/Ev/Transcoded Media/High Quality Media/";

    const CleanupPlan plan = Cleanup::plan(lib, {"Ev"}, {GeneratedKind::optimized}, false);
    const CleanupPlan wanted{
        {expected(optimized + composed, GeneratedKind::optimized, "Ev"),
         expected(optimized + "DJI_2.mov", GeneratedKind::optimized, "Ev"),
         expected(optimized + "IMG_1 (fcp2).mov", GeneratedKind::optimized, "Ev")},
        {"“Ev”: kept 1 optimized file with no original in this event, so Final Cut could not recreate it "
         "(Music Track.mov)."}};
    EXPECT_EQ(plan, wanted);
}

// A library needs a name ending in .fcpbundle, in any case, holding at least one of
// CurrentVersion.plist or CurrentVersion.flexolibrary. A missing path, a plain file, a folder with
// no or another extension, a bundle with neither file, and a plain folder are all refused.
TEST(CleanupPlan, RefusesWhatIsNotALibraryAndAcceptsEitherLibraryFile) {
    const QString folder = TestEnv::freshDir(QStringLiteral("notlib"));
    const auto write = [&](const QString& name, const QString& extension) {
        LibraryBuilder builder(name);
        // The extension is set before write, so it is part of the folder name the builder creates.
        builder.extension = extension;
        builder.event(QStringLiteral("Ev"))
            .media(QStringLiteral("a.mov"), 1000)
            .render(QStringLiteral("r"), 1000);
        return builder.write(folder);
    };
    const QString upper = write("Upper", "FCPBUNDLE");
    const QString plistOnly = write("PlistOnly", "fcpbundle");
    ASSERT_TRUE(QFile::remove(plistOnly + "/CurrentVersion.flexolibrary"));
    const QString databaseOnly = write("DatabaseOnly", "fcpbundle");
    ASSERT_TRUE(QFile::remove(databaseOnly + "/CurrentVersion.plist"));
    const QString neither = write("Neither", "fcpbundle");
    ASSERT_TRUE(QFile::remove(neither + "/CurrentVersion.plist"));
    ASSERT_TRUE(QFile::remove(neither + "/CurrentVersion.flexolibrary"));
    const QString noExtension = folder + "/NoExtension";
    // Renaming drops the extension from an otherwise complete library.
    ASSERT_TRUE(QDir().rename(write("NoExtension", "fcpbundle"), noExtension));
    const QString otherExtension = write("Other", "fcpproject");
    const QString plainFile = folder + "/File.fcpbundle";
    FixtureFiles::writeRandom(plainFile, 100);

    // The fake app is running (process 77) for the rest of the test, so the refusals below also
    // show that the library is judged before the running check.
    const auto app = test::FakeFinalCutApp::installed(folder + "/Final Cut Pro.app", "11.0");
    app->setRunning({77});
    test::ScopedFinalCutApp scope(app);
    for (const QString& refused : QStringList{folder + "/Missing.fcpbundle", plainFile, noExtension,
                                              otherExtension, neither, folder}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_EQ(Cleanup::plan(refused, {"Ev"}, kAllKinds, false), blockedBy(kNotALibrary));
        EXPECT_EQ(Cleanup::plan(refused, {"Ev"}, kAllKinds, true), blockedBy(kNotALibrary))
            << "the library is judged first";
    }
    for (const QString& accepted : {upper, plistOnly, databaseOnly}) {
        SCOPED_TRACE(accepted.toStdString());
        const CleanupPlan plan = Cleanup::plan(accepted, {"Ev"}, kAllKinds, false);
        EXPECT_EQ(plan, (CleanupPlan{{expected(accepted + "/Ev/Render Files/r", GeneratedKind::render, "Ev")},
                                     {}}));
        // With no events requested, an accepted library gives the default plan: no targets and no
        // blockers.
        EXPECT_EQ(Cleanup::plan(accepted, {}, kAllKinds, false), CleanupPlan())
            << "no events, nothing planned";
    }
}

// The running check happens only when the last argument is true. An installed app that is not
// running passes. Running processes block the plan even when no events are requested, and with
// false the same plan comes back while the app still runs.
TEST(CleanupPlan, RefusesEverythingWhileFinalCutProRunsOnlyWhenAskedToCheck) {
    const QString folder = TestEnv::freshDir(QStringLiteral("running"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Ev"))
        .media(QStringLiteral("a.mov"), 1000)
        .render(QStringLiteral("r"), 1000);
    const QString lib = builder.write(folder);
    const CleanupPlan unchecked{{expected(lib + "/Ev/Render Files/r", GeneratedKind::render, "Ev")}, {}};

    const auto app = test::FakeFinalCutApp::installed(folder + "/Final Cut Pro.app", "11.0");
    test::ScopedFinalCutApp scope(app);
    // Only installed, with no running processes set yet.
    EXPECT_EQ(Cleanup::plan(lib, {"Ev"}, kAllKinds, true), unchecked) << "installed, not running";
    // Two running processes; from here the fake app reports itself running.
    app->setRunning({301, 302});
    EXPECT_EQ(Cleanup::plan(lib, {"Ev"}, kAllKinds, true), blockedBy(kQuitFirst));
    EXPECT_EQ(Cleanup::plan(lib, {}, kAllKinds, true), blockedBy(kQuitFirst));
    EXPECT_EQ(Cleanup::plan(lib, {"Ev"}, kAllKinds, false), unchecked);
}

// Each bad name gives its own blocker in request order, and the good events still plan. "Plain"
// has a "Render Files" folder but is not an event. "Broken", whose database is damaged, still is
// one.
TEST(CleanupPlan, RefusesBadEventNamesBeforeLookingAtTheDisk) {
    const QString folder = TestEnv::freshDir(QStringLiteral("names"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Day 1")).render(QStringLiteral("r"), 1000);
    // The damage is set on the Broken event's database before the render item below is added to
    // the same event.
    builder.event(QStringLiteral("Broken")).database.damage = FixtureDatabase::Damage::NotSQLite;
    builder.event(QStringLiteral("Broken")).render(QStringLiteral("r"), 1000);
    builder.item(LibraryBuilder::Item::folder(QStringLiteral("Plain/Render Files")));
    const QString lib = builder.write(folder);
    // An event beside the library, which "../EventA" would reach.
    LibraryBuilder outside(QStringLiteral("Outside"));
    outside.event(QStringLiteral("EventA")).render(QStringLiteral("r"), 1000);
    const QString outsideLib = outside.write(folder);
    // EventA is moved so that it sits beside the library. "../EventA" then names a real event
    // folder, so its refusal can only come from the name.
    ASSERT_TRUE(QDir().rename(outsideLib + "/EventA", folder + "/EventA"));

    const QStringList events = {
        "../EventA", "EventA/Render Files", "Day 1/Render Files", ".", "..", "", "Nope", "Plain", "Broken",
        "Day 1"};
    const CleanupPlan wanted{{expected(lib + "/Broken/Render Files/r", GeneratedKind::render, "Broken"),
                              expected(lib + "/Day 1/Render Files/r", GeneratedKind::render, "Day 1")},
                             {"Invalid event name “../EventA”.", "Invalid event name “EventA/Render Files”.",
                              "Invalid event name “Day 1/Render Files”.", "Invalid event name “.”.",
                              "Invalid event name “..”.", "Invalid event name “”.",
                              "“Nope” is not an event in this library.",
                              "“Plain” is not an event in this library."}};
    // Targets follow request order too: Broken before Day 1.
    EXPECT_EQ(Cleanup::plan(lib, events, {GeneratedKind::render}, false), wanted)
        << "an event database that is not SQLite is still an event";
}

// A stored name that cannot be one file name: joined to the library's path, the system would
// read it as another place (cut at a NUL, the whole event "Day 1"; a "/" a folder below an
// event; ".." the library's parent). Each is refused by name and nothing of the disk is read
// for it, so the real "Day 1" beside it plans as ever.
TEST(CleanupPlan, RefusesEveryNameThatCannotBeOneFileName) {
    // Each name must give exactly one blocker that quotes it verbatim, NUL included. It must give
    // no target, even where the cut or joined path would reach "Day 1".
    const QString folder = TestEnv::freshDir(QStringLiteral("impossible"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Day 1"))
        .media(QStringLiteral("a.mov"), 1000)
        .proxy(QStringLiteral("a.mov"), 1000)
        .render(QStringLiteral("r"), 1000);
    const QString lib = builder.write(folder);
    // QChar(0) is joined into the names so that each holds a real NUL character.
    const QChar nul(0);

    const QStringList names = {QStringLiteral("Day 1") + nul + QStringLiteral("x"),
                               QStringLiteral("Day 1") + nul,
                               QString(nul),
                               nul + QStringLiteral("Day 1"),
                               QStringLiteral("Day 1/") + nul,
                               QStringLiteral("/"),
                               QStringLiteral("Day 1/"),
                               QStringLiteral("/Day 1"),
                               QStringLiteral("."),
                               QStringLiteral(".."),
                               QString()};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Cleanup::plan(lib, {name}, kAllKinds, false),
                  blockedBy(QStringLiteral("Invalid event name “") + name + QStringLiteral("”.")));
    }
    const CleanupPlan day1{
        {expected(lib + "/Day 1/Transcoded Media/Proxy Media", GeneratedKind::proxy, "Day 1"),
         expected(lib + "/Day 1/Render Files/r", GeneratedKind::render, "Day 1")},
        {}};
    // The real event is added after all the bad names, so the bad names come first in the same
    // request.
    QStringList withDay1 = names;
    withDay1.append(QStringLiteral("Day 1"));
    const CleanupPlan all = Cleanup::plan(lib, withDay1, kAllKinds, false);
    // Day 1's proxy folder goes whole because a.mov has its original, and its render item r is
    // offered, exactly as when it is asked for alone.
    EXPECT_EQ(all.targets, day1.targets);
    // One blocker per bad name and none for Day 1.
    EXPECT_EQ(all.blockers.size(), names.size());
}

// Links in a folder, or on the path to it, keep it from being offered. Events with no visible
// originals keep their proxy and optimized files. A link in "Original Media" that resolves nowhere
// counts as a missing original.
TEST(CleanupPlan, LeavesLinkedAndOriginlessMediaAlone) {
    const QString folder = TestEnv::freshDir(QStringLiteral("links"));
    // These real files give the links below something to reach. Through's "Transcoded Media" link
    // leads to a folder that truly holds Proxy Media/a.mov.
    FixtureFiles::writeRandom(folder + "/Elsewhere/Proxy Media/a.mov", 4000);
    FixtureFiles::writeRandom(folder + "/Data/big.mov", 4000);
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("ProxyLink"))
        .media(QStringLiteral("a.mov"), 1000)
        .proxy(QStringLiteral("a.mov"), 1000)
        .link(QStringLiteral("Transcoded Media/Proxy Media/Card/b.mov"), folder + "/Data/big.mov");
    builder.event(QStringLiteral("NoOriginals"))
        .proxy(QStringLiteral("b.mov"), 1000)
        .proxy(QStringLiteral("a.mov"), 1000)
        .optimized(QStringLiteral("a.mov"), 1000)
        .render(QStringLiteral("r"), 1000);
    // The only "original" is .DS_Store, and hidden files do not count, so this event is reported
    // as having no original media.
    builder.event(QStringLiteral("HiddenOnly"))
        .media(QStringLiteral(".DS_Store"), 100)
        .proxy(QStringLiteral("a.mov"), 1000);
    builder.event(QStringLiteral("Through"))
        .media(QStringLiteral("a.mov"), 1000)
        .link(QStringLiteral("Transcoded Media"), folder + "/Elsewhere");
    builder.event(QStringLiteral("Swapped"))
        .media(QStringLiteral("a.mov"), 1000)
        .link(QStringLiteral("Transcoded Media/Proxy Media"), QStringLiteral("../Original Media"));
    builder.event(QStringLiteral("Loops"))
        .media(QStringLiteral("a.mov"), 1000)
        .mediaLink(QStringLiteral("loop.mov"), QStringLiteral("loop.mov"))
        .link(QStringLiteral("Original Media/Card/up"), QStringLiteral(".."))
        .proxy(QStringLiteral("a.mov"), 1000)
        .link(QStringLiteral("Render Files/loop"), QStringLiteral("loop"))
        .link(QStringLiteral("Render Files/Sub/up"), QStringLiteral(".."))
        .link(QStringLiteral("Render Files/data"), folder + "/Data");
    const QString lib = builder.write(folder);

    const QStringList events = {"ProxyLink", "NoOriginals", "HiddenOnly", "Through", "Swapped", "Loops"};
    const QString noOriginals =
        QStringLiteral("no original media found in the event, so its proxy and optimized files are kept.");
    // In Loops, the three link items in Render Files are reported in name order (data, loop, Sub)
    // and none is offered, and the only planned render item is NoOriginals' r.
    const CleanupPlan wanted{
        {expected(lib + "/NoOriginals/Render Files/r", GeneratedKind::render, "NoOriginals")},
        {"“ProxyLink”: Proxy Media contains links, so it was left alone.", "“NoOriginals”: " + noOriginals,
         "“NoOriginals”: kept 2 proxy files with no original in this event, so Final Cut could not recreate "
         "them (a.mov, b.mov).",
         "“NoOriginals”: kept 1 optimized file with no original in this event, so Final Cut could not "
         "recreate it (a.mov).",
         "“HiddenOnly”: " + noOriginals,
         "“HiddenOnly”: kept 1 proxy file with no original in this event, so Final Cut could not recreate it "
         "(a.mov).",
         "“Through”: path passes through a link", "“Swapped”: Proxy Media is a link",
         // The loop link in "Original Media" is a missing original; its proxy's original is there.
         "“Loops”: 1 linked original file is missing (loop.mov). Proxy and optimized files made from it are "
         "kept; everything else can be removed.",
         "“Loops”: data is a link", "“Loops”: loop is a link",
         "“Loops”: Sub contains links, so it was left alone."}};
    const CleanupPlan plan = Cleanup::plan(lib, events, kAllKinds, false);
    // Blockers are compared in full and in order; the targets are checked separately below because
    // Loops adds one not in `wanted`.
    EXPECT_EQ(plan.blockers, wanted.blockers);
    // The proxy folder of "Loops" holds only files with originals: it goes whole.
    EXPECT_EQ(plan.targets, (QList<CleanupTarget>{wanted.targets.front(),
                                                  expected(lib + "/Loops/Transcoded Media/Proxy Media",
                                                           GeneratedKind::proxy, "Loops")}));
}

// A proxy that is another name of an original, or of another event's proxy (a hard link),
// frees nothing while that other name stays: it counts only where every name it has goes in
// the same plan, and then once, on the first target holding one of its names.
TEST(CleanupPlan, CountsAFileWithOtherNamesOnlyWhereEveryNameGoes) {
    const QString folder = TestEnv::freshDir(QStringLiteral("hardlinks"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Day 1"))
        .media(QStringLiteral("A.mov"), 300'000)
        .media(QStringLiteral("B.mov"), 300'000)
        .proxy(QStringLiteral("A.mov"), 40'000)
        .proxy(QStringLiteral("B.mov"), 40'000)
        .render(QStringLiteral("Peaks Data/peak"), 9000);
    builder.event(QStringLiteral("Day 2"))
        .media(QStringLiteral("C.mov"), 300'000)
        .proxy(QStringLiteral("C.mov"), 40'000);
    builder.event(QStringLiteral("Day 3"))
        .media(QStringLiteral("C.mov"), 300'000)
        .proxy(QStringLiteral("C.mov"), 40'000);
    builder.event(QStringLiteral("Day 4"))
        .media(QStringLiteral("D.mov"), 300'000)
        .proxy(QStringLiteral("D.mov"), 40'000)
        .proxy(QStringLiteral("orphan.mov"), 40'000);
    const QString lib = builder.write(folder);
    // The four lambdas below capture `lib` by reference; it must already be written.
    const auto proxy = [&](const char* event, const char* name) -> QString {
        return lib + u'/' + QLatin1String(event) + QStringLiteral("/Transcoded Media/Proxy Media/") +
               QLatin1String(name);
    };
    const auto original = [&](const char* event, const char* name) -> QString {
        return lib + u'/' + QLatin1String(event) + QStringLiteral("/Original Media/") + QLatin1String(name);
    };
    // `name` made another name of `existing`.
    const auto hardLink = [](const QString& existing, const QString& name) {
        // link() fails if the new name already exists, so the proxy the builder wrote is removed
        // first.
        ASSERT_TRUE(QFile::remove(name)) << name.toStdString();
        // Paths are turned into the file system's bytes, since link() takes native names.
        ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData()), 0)
            << name.toStdString();
    };
    hardLink(original("Day 1", "A.mov"), proxy("Day 1", "A.mov"));
    // Day 2's and Day 3's C.mov proxies become two names of one file.
    hardLink(proxy("Day 2", "C.mov"), proxy("Day 3", "C.mov"));
    // Day 4's D.mov proxy becomes another name of its own original, while orphan.mov in the same
    // folder has no original and keeps that folder from going whole.
    hardLink(original("Day 4", "D.mov"), proxy("Day 4", "D.mov"));
    const QString peaks = lib + QStringLiteral("/Day 1/Render Files/Peaks Data");
    // A second name for the same render file inside Peaks Data, so one render item holds both
    // names.
    ASSERT_EQ(::link(QFile::encodeName(peaks + "/peak").constData(),
                     QFile::encodeName(peaks + "/peak 2").constData()),
              0);
    // Sizes are read after linking; B.mov's proxy and Day 2's C.mov are plain files whose blocks
    // are all freed when they go.
    const qint64 proxyB = FixtureFiles::allocatedSize(proxy("Day 1", "B.mov"));
    const qint64 proxyC = FixtureFiles::allocatedSize(proxy("Day 2", "C.mov"));
    const qint64 peak = FixtureFiles::allocatedSize(peaks + "/peak");
    // A zero size would make the cases that expect 0 indistinguishable from counted ones.
    ASSERT_GT(proxyC, 0);
    const auto folderOf = [&](const char* event) -> QString {
        return lib + u'/' + QLatin1String(event) + QStringLiteral("/Transcoded Media/Proxy Media");
    };

    struct Case {
        const char* what;
        QStringList events;
        QSet<GeneratedKind> kinds;
        QList<CleanupTarget> targets;
    };
    // Case one: Day 1's folder goes whole but frees only B.mov, since A.mov's original stays. Case
    // two: Day 3's name keeps C.mov alive. Case three: the first-listed Day 3 takes the count and
    // Day 2 gets 0. Case four: D.mov alone frees 0. Case five: Peaks Data counts its file once.
    const Case cases[] = {
        {"a proxy that is another name of its original",
         {"Day 1"},
         {GeneratedKind::proxy},
         {{folderOf("Day 1"), GeneratedKind::proxy, "Day 1", proxyB}}},
        {"a proxy that is another name of a proxy of an event left alone",
         {"Day 2"},
         {GeneratedKind::proxy},
         {{folderOf("Day 2"), GeneratedKind::proxy, "Day 2", 0}}},
        {"both names planned: counted once, on the first",
         {"Day 3", "Day 2"},
         {GeneratedKind::proxy},
         {{folderOf("Day 3"), GeneratedKind::proxy, "Day 3", proxyC},
          {folderOf("Day 2"), GeneratedKind::proxy, "Day 2", 0}}},
        {"a proxy file of its own, another name of its original",
         {"Day 4"},
         {GeneratedKind::proxy},
         {{proxy("Day 4", "D.mov"), GeneratedKind::proxy, "Day 4", 0}}},
        {"two names of one file in one render item",
         {"Day 1"},
         {GeneratedKind::render},
         {{peaks, GeneratedKind::render, "Day 1", peak}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CleanupPlan plan = Cleanup::plan(lib, c.events, c.kinds, false);
        EXPECT_EQ(plan.targets, c.targets);
        // The total is checked against the sum of per-target bytes, so shared files must already
        // be settled in each target's bytes, not only in the total.
        qint64 total = 0;
        for (const CleanupTarget& target : c.targets)
            total += target.bytes;
        EXPECT_EQ(plan.totalBytes(), total);
    }
}

// The library is reached through a link and through a path with ".." and a trailing slash. Either
// way, each target's path starts with the library's resolved path.
TEST(CleanupPlan, BuildsEveryTargetFromTheLibrarysResolvedPath) {
    const QString folder = TestEnv::freshDir(QStringLiteral("alias"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Ev"))
        .media(QStringLiteral("a.mov"), 1000)
        .proxy(QStringLiteral("a.mov"), 1000)
        .render(QStringLiteral("r"), 1000);
    const QString lib = builder.write(folder);
    FixtureFiles::makeFolder(folder + "/Links");
    const QString alias = folder + "/Links/Alias.fcpbundle";
    // A relative link, resolved from the Links folder, to the real bundle beside it.
    FixtureFiles::makeLink(alias, QStringLiteral("../Lib.fcpbundle"));

    const CleanupPlan wanted{{expected(lib + "/Ev/Transcoded Media/Proxy Media", GeneratedKind::proxy, "Ev"),
                              expected(lib + "/Ev/Render Files/r", GeneratedKind::render, "Ev")},
                             {}};
    EXPECT_EQ(Cleanup::plan(alias, {"Ev"}, kAllKinds, false), wanted);
    EXPECT_EQ(Cleanup::plan(folder + "/Links/../Lib.fcpbundle/", {"Ev"}, kAllKinds, false), wanted);
}

TEST(CleanupPlan, NamesThatAreNotUtf8AreNeverOffered) {
    const QString folder = TestEnv::freshDir(QStringLiteral("bytes"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Ev"))
        .media(QStringLiteral("a.mov"), 1000)
        .proxy(QStringLiteral("a.mov"), 1000)
        .render(QStringLiteral("r"), 1000);
    const QString lib = builder.write(folder);
    // Native bytes of the event folder; names with \xff or \xfe appended to it are not valid
    // UTF-8.
    const QByteArray ev = QFile::encodeName(lib + "/Ev");
    writeNative(ev + "/Render Files/bad\xff", "render");
    // An original with the same undecodable name, so the matching proxy below has an original on
    // disk but cannot be matched by text.
    writeNative(ev + "/Original Media/b\xfe.mov", "original");
    writeNative(ev + "/Transcoded Media/Proxy Media/b\xfe.mov", "proxy");

    const CleanupPlan plan = Cleanup::plan(lib, {"Ev"}, kAllKinds, false);
    // The render item cannot be found again by its text; the proxy file cannot be judged, so
    // it keeps its folder, and only the proxy whose name is text goes.
    const CleanupPlan wanted{
        {expected(lib + "/Ev/Transcoded Media/Proxy Media/a.mov", GeneratedKind::proxy, "Ev"),
         expected(lib + "/Ev/Render Files/r", GeneratedKind::render, "Ev")},
        {QStringLiteral("“Ev”: kept 1 proxy file with no original in this event, so Final Cut could not "
                        "recreate it (b\uFFFD.mov)."),
         QStringLiteral("“Ev”: not found")}};
    EXPECT_EQ(plan, wanted);
}

// Every target of every kind, on a library holding everything a plan must leave alone: only
// an event's own proxy or optimized folder, a file directly inside one, or a visible item
// directly inside its "Render Files", reached without any link; and nothing on disk changes.
TEST(CleanupPlan, OffersOnlyRebuildableMediaAndChangesNothingOnDisk) {
    const QString folder = TestEnv::freshDir(QStringLiteral("unchanged"));
    FixtureFiles::writeRandom(folder + "/Elsewhere/Proxy Media/a.mov", 4000);
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.stamp = QDateTime(QDate(2023, 4, 5), QTime(6, 7, 8, 9), Qt::UTC);
    auto& day1 = builder.event(QStringLiteral("Day 1"))
                     .media(QStringLiteral("A001.mov"), 30'000)
                     .mediaLink(QStringLiteral("gone.mov"), QStringLiteral("/nowhere/gone.mov"))
                     .mediaLink(QStringLiteral("loop.mov"), QStringLiteral("loop.mov"))
                     .proxy(QStringLiteral("A001.mov"), 4000)
                     .proxy(QStringLiteral("gone.mov"), 4000)
                     .optimized(QStringLiteral("A001 (fcp1).mov"), 4000)
                     .render(QStringLiteral("Peaks Data"), 2000)
                     .render(QStringLiteral("High Quality Media/x.mov"), 2000)
                     .render(QStringLiteral("Original Media/y.mov"), 2000)
                     .link(QStringLiteral("Render Files/loop"), QStringLiteral("loop"))
                     .analysis(QStringLiteral("a.bin"), 100)
                     .file(QStringLiteral("Transcoded Media/Analysis Files/b.bin"), 100)
                     .file(QStringLiteral("Shared Items/s.bin"), 100)
                     .file(QStringLiteral("Motion Templates.localized/m.moti"), 100);
    day1.project(QStringLiteral("Edit")).clips(2).file(QStringLiteral("Render Files/p.bin"), 100);
    builder.event(QStringLiteral("Day 2"))
        .media(QStringLiteral("B.mov"), 3000)
        .link(QStringLiteral("Transcoded Media"), folder + "/Elsewhere");
    builder.event(QStringLiteral("Day 3")).proxy(QStringLiteral("orphan.mov"), 3000);
    // An item at the library's top level, outside any event, which no plan may offer.
    builder.item(LibraryBuilder::Item::file(QStringLiteral("Render Files/top.bin"), 100));
    const QString lib = builder.write(folder);
    const QByteArray day1Bytes = QFile::encodeName(lib + "/Day 1");
    writeNative(day1Bytes + "/Render Files/bad\xff", "render");
    writeNative(day1Bytes + "/Transcoded Media/Proxy Media/b\xfe.mov", "proxy");
    // A link to the library beside it, so the same checks run through an alias.
    FixtureFiles::makeLink(folder + "/Alias.fcpbundle", lib);

    // Group one is the event folder. Group two is the path inside it: the proxy or optimized
    // folder, one file directly in it, or one "Render Files" entry whose name does not start with
    // a dot.
    const QRegularExpression allowed(QStringLiteral(
        "^([^/]+)/(Transcoded Media/Proxy Media(/[^/]+)?|Transcoded Media/High Quality Media(/[^/]+)?|"
        "Render Files/[^./][^/]*)$"));
    // The listing is taken before any planning, so the final comparison also covers
    // originalsStillThere and missingOriginalsReport.
    const QStringList before = test::treeListing(folder);
    // A bare minimum that shows the listing really walked the fixture.
    ASSERT_GT(before.size(), 40);
    // Names that refer to projects, folders below events, missing events or dot names are mixed
    // with real events; each must be refused rather than planned.
    const QStringList events = {"Day 1", "Day 2", "Day 3", "Edit", "Day 1/Edit", "Nope", "..", "."};
    for (const QString& library : QStringList{lib, folder + "/Alias.fcpbundle"}) {
        SCOPED_TRACE(library.toStdString());
        const CleanupPlan plan = Cleanup::plan(library, events, kAllKinds, false);
        ASSERT_EQ(plan.targets.size(), 4) << ::testing::PrintToString(plan);
        EXPECT_EQ(plan.blockers.size(), 13) << ::testing::PrintToString(plan);
        for (const CleanupTarget& target : plan.targets) {
            SCOPED_TRACE(target.url.toStdString());
            // Through the alias too, every target is built on the resolved library path.
            ASSERT_TRUE(target.url.startsWith(lib + u'/'));
            const QRegularExpressionMatch match = allowed.match(target.url.mid(lib.size() + 1));
            ASSERT_TRUE(match.hasMatch());
            EXPECT_EQ(match.captured(1), target.event);
            // A target is of the render kind exactly when its path is under "Render Files".
            EXPECT_EQ(match.captured(2).startsWith(QStringLiteral("Render Files")),
                      target.kind == GeneratedKind::render);
            // The resolved path equals the target path, so no part of it passes through a link.
            EXPECT_EQ(QFileInfo(target.url).canonicalFilePath(), target.url) << "reached without a link";
            EXPECT_EQ(target.bytes, FixtureFiles::allocatedSize(target.url));
            if (target.kind != GeneratedKind::render) {
                // Every proxy or optimized target must still find its originals on disk, whether
                // the real library or the alias is given.
                EXPECT_TRUE(Cleanup::originalsStillThere(target, library));
            }
        }
        // Run on both paths before the final listing, so it too must leave the disk as it was.
        EXPECT_TRUE(Cleanup::missingOriginalsReport(library, QStringLiteral("Lib")));
    }
    // The listing of the whole folder, links and outside files included, must match the one taken
    // before planning.
    EXPECT_EQ(test::treeListing(folder), before);
}
