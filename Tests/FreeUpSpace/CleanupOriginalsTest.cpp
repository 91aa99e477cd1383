// Originals, missing linked originals and their report, on fixture libraries.

#include "Catalogue/Records/Fmt.h"
#include "FreeUpSpace/Cleanup.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/FreeUpSpace/CleanupPrinters.h"
#include "Tests/Harness/TestEnv.h"

#include <QLocale>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace pellimor;
using fixtures::LibraryBuilder;
using test::TestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;

TEST(CleanupOriginals, CountOnlyOriginalsThatAreReallyThere) {
    const QString folder = TestEnv::freshDir(QStringLiteral("originals"));
    // The existing file behind linked.mov, outside the library.
    FixtureFiles::writeRandom(folder + "/outside/linked.mov", 100);
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Ev"))
        .media(QStringLiteral("IMG_1.MP4"), 100)
        .media(QStringLiteral("Card/Sub/deep.mov"), 100)
        .media(QStringLiteral(".hidden.mov"), 100)
        .media(QStringLiteral(".Trash/trashed.mov"), 100)
        .mediaLink(QStringLiteral("linked.mov"), folder + "/outside/linked.mov")
        .mediaLink(QStringLiteral("gone.mov"), folder + "/outside/gone.mov")
        .mediaLink(QStringLiteral("loop.mov"), QStringLiteral("loop.mov"))
        .link(QStringLiteral("Original Media/Card/up"), QStringLiteral(".."));
    // write returns the bundle path; the event folder is Ev inside it.
    const QString ev = builder.write(folder) + "/Ev";

    // Folders are walked into (never through a link), links count only while they lead
    // somewhere, hidden items never.
    EXPECT_EQ(Cleanup::originalNames(ev), (QSet<QString>{"img_1", "deep", "linked", "up"}));
    // An event folder that does not exist gives an empty set.
    EXPECT_TRUE(Cleanup::originalNames(folder + "/nowhere").isEmpty());
}

TEST(CleanupOriginals, SortByOriginalSplitsAGeneratedFolderByItsOriginals) {
    const QString folder = TestEnv::freshDir(QStringLiteral("sort"));
    // The same visible name in two Unicode forms, decomposed and precomposed.
    const QString decomposed = QStringLiteral("Cafe\u0301.mov");
    const QString composed = QStringLiteral("Caf\u00e9.mov");
    LibraryBuilder builder(QStringLiteral("Lib"));
    // Originals carry " (fcp1)"-style suffixes and differing extensions, and an optimized file
    // pairs with its original on the rest of the name: DJI_2 (fcp1).mp4 matches DJI_2.mov. Music
    // Track.mov has no original, .hidden.mov appears in neither list, and the folder IMG_1 and the
    // link img_1.mov are not regular files.
    builder.event(QStringLiteral("Ev"))
        .media(QStringLiteral("IMG_1.MP4"), 100)
        .media(QStringLiteral("DJI_2 (fcp1).mp4"), 100)
        .media(decomposed, 100)
        .media(QStringLiteral("50% #1?.mov"), 100)
        .optimized(QStringLiteral("IMG_1 (fcp2).mov"), 100)
        .optimized(QStringLiteral("DJI_2.mov"), 100)
        .optimized(QStringLiteral("Music Track.mov"), 100)
        .optimized(composed, 100)
        .optimized(QStringLiteral("50% #1?.mov"), 100)
        .optimized(QStringLiteral(".hidden.mov"), 100)
        .folder(QStringLiteral("Transcoded Media/High Quality Media/IMG_1"))
        .link(QStringLiteral("Transcoded Media/High Quality Media/img_1.mov"),
              QStringLiteral("IMG_1 (fcp2).mov"));
    const QString ev = builder.write(folder) + "/Ev";
    const QString optimized = ev + "/Transcoded Media/High Quality Media/";

    // Both lists compare in full, order included. Orphans put img_1.mov before Music Track.mov, so
    // their order is not plain code-point order.
    const Cleanup::SortedFiles sorted = Cleanup::sortByOriginal(optimized, ev);
    // A composed name matches a decomposed original; only regular files can be matched.
    EXPECT_EQ(sorted.ok, (QStringList{optimized + "50% #1?.mov", optimized + composed,
                                      optimized + "DJI_2.mov", optimized + "IMG_1 (fcp2).mov"}));
    EXPECT_EQ(sorted.orphans,
              (QStringList{optimized + "IMG_1", optimized + "img_1.mov", optimized + "Music Track.mov"}));

    const auto target = [&](const QString& url) {
        // An optimized target for event Ev, with size 0.
        return CleanupTarget{url, GeneratedKind::optimized, QStringLiteral("Ev"), 0};
    };
    const QString lib = folder + "/Lib.fcpbundle";
    EXPECT_TRUE(Cleanup::originalsStillThere(target(optimized + "DJI_2.mov"), lib));
    // Music Track.mov has no original, so this is false.
    EXPECT_FALSE(Cleanup::originalsStillThere(target(optimized + "Music Track.mov"), lib));
    // A folder target is judged by everything in it, and this one holds orphans.
    EXPECT_FALSE(Cleanup::originalsStillThere(target(optimized), lib)) << "a folder with orphans";
    EXPECT_TRUE(Cleanup::originalsStillThere(target(optimized + "IMG_1 (fcp3).mov"), lib))
        << "a file that is gone is judged by its name";
}

// Only links whose targets cannot be found are reported; copied files never are.
TEST(CleanupOriginals, MissingOriginalsAreTheLinksThatLeadNowhere) {
    const QString folder = TestEnv::freshDir(QStringLiteral("missing"));
    FixtureFiles::writeRandom(folder + "/outside/there.mov", 100);
    // relative there.mov reaches this file: from Ev/Original Media, "../../../" climbs to Ev, then
    // the bundle, then folder. So that link is not missing.
    FixtureFiles::writeRandom(folder + "/Lib.fcpbundle-sibling.mov", 100);
    LibraryBuilder builder(QStringLiteral("Lib"));
    builder.event(QStringLiteral("Ev"))
        .media(QStringLiteral("copied.mov"), 100)
        .mediaLink(QStringLiteral("clip 10.mov"), folder + "/outside/clip 10.mov")
        .mediaLink(QStringLiteral("clip 2.mov"), folder + "/outside/clip 2.mov")
        .mediaLink(QStringLiteral("there.mov"), folder + "/outside/there.mov")
        .mediaLink(QStringLiteral("relative.mov"), QStringLiteral("../x.mov"))
        .mediaLink(QStringLiteral("relative there.mov"), QStringLiteral("../../../Lib.fcpbundle-sibling.mov"))
        .mediaLink(QStringLiteral(".hidden.mov"), QStringLiteral("/nowhere/hidden.mov"))
        .mediaLink(QStringLiteral("Alpha.mov"), QStringLiteral("/nowhere/Alpha.mov"));
    const QString lib = builder.write(folder);
    const QString ev = lib + "/Ev";

    // Sorted naturally, so clip 2 comes before clip 10, with Alpha first. A relative target is
    // reported as the event's Original Media path joined to the raw target, unresolved. The
    // existing targets and .hidden.mov are left out.
    const QList<Cleanup::MissingOriginal> expected = {
        {"Ev", "Alpha.mov", "/nowhere/Alpha.mov"},
        {"Ev", "clip 2.mov", folder + "/outside/clip 2.mov"},
        {"Ev", "clip 10.mov", folder + "/outside/clip 10.mov"},
        {"Ev", "relative.mov", ev + "/Original Media/../x.mov"},
    };
    EXPECT_EQ(Cleanup::missingOriginals(ev), expected);
    // A missing event folder gives an empty list.
    EXPECT_TRUE(Cleanup::missingOriginals(lib + "/Nothing").isEmpty());
}

TEST(CleanupOriginals, OriginalsProblemInBothWordings) {
    const QString folder = TestEnv::freshDir(QStringLiteral("problem"));
    LibraryBuilder builder(QStringLiteral("Lib"));
    // b.mov is a relative link to a.mov beside it, which exists, so this event has no problem.
    builder.event(QStringLiteral("Fine"))
        .media(QStringLiteral("a.mov"), 100)
        .mediaLink(QStringLiteral("b.mov"), QStringLiteral("a.mov"));
    builder.event(QStringLiteral("One"))
        .media(QStringLiteral("a.mov"), 100)
        .mediaLink(QStringLiteral("gone.mov"), QStringLiteral("/nowhere/gone.mov"));
    // Three missing links; the message names the first alphabetically, a.mov, and counts the other
    // two.
    builder.event(QStringLiteral("Three"))
        .mediaLink(QStringLiteral("c.mov"), QStringLiteral("/nowhere/c.mov"))
        .mediaLink(QStringLiteral("a.mov"), QStringLiteral("/nowhere/a.mov"))
        .mediaLink(QStringLiteral("b.mov"), QStringLiteral("/nowhere/b.mov"));
    // Three ways to have no usable original: only a hidden file, an empty Original Media, and no
    // Original Media at all.
    builder.event(QStringLiteral("Hidden only")).media(QStringLiteral(".DS_Store"), 10);
    builder.event(QStringLiteral("Empty")).folder(QStringLiteral("Original Media"));
    builder.event(QStringLiteral("Without")).proxy(QStringLiteral("a.mov"), 100);
    const QString lib = builder.write(folder);

    const QString noOriginals =
        QStringLiteral("no original media found in the event, so its proxy and optimized files are kept.");
    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {"Fine", std::nullopt},
        {"One", QStringLiteral("1 linked original file is missing (gone.mov). Proxy and optimized files made "
                               "from it are kept; everything else can be removed.")},
        {"Three",
         QStringLiteral("3 linked original files are missing (a.mov and 2 more). Proxy and optimized "
                        "files made from them are kept; everything else can be removed.")},
        {"Hidden only", noOriginals},
        {"Empty", noOriginals},
        {"Without", noOriginals},
    };
    // nullopt means no problem; otherwise the exact sentence must match.
    for (const auto& [event, problem] : cases)
        EXPECT_EQ(Cleanup::originalsProblem(lib + "/" + event), problem) << event.toStdString();
}

TEST(CleanupOriginals, TheReportListsEveryEventWithMissingFilesLineByLine) {
    // A default-constructed QLocale holds the current default, which the guard restores even when
    // an ASSERT returns early.
    const QLocale previousLocale;
    // US English, so Fmt::date formats the day as "Mar 8, 2026".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previousLocale); });

    const QString folder = TestEnv::freshDir(QStringLiteral("report"));
    LibraryBuilder builder(QStringLiteral("Trip"));
    builder.event(QStringLiteral("Day 2"))
        .mediaLink(QStringLiteral("b.mov"), QStringLiteral("/Volumes/Card/b.mov"))
        .mediaLink(QStringLiteral("a.mov"), QStringLiteral("/Volumes/Card/a.mov"));
    builder.event(QStringLiteral("Day 1")).media(QStringLiteral("kept.mov"), 100);
    builder.event(QStringLiteral("Day 10")).mediaLink(QStringLiteral("c.mov"), QStringLiteral("../c.mov"));
    const QString lib = builder.write(folder);
    // A local time, so the day holds in every time zone the test may run in.
    const QDateTime now(QDate(2026, 3, 8), QTime(23, 59, 59), Qt::LocalTime);
    // Stops early if the date format differs, since the report's third line depends on it.
    ASSERT_EQ(Fmt::date(now), QStringLiteral("Mar 8, 2026"));

    const std::optional<QString> report = Cleanup::missingOriginalsReport(lib, QStringLiteral("Trip"), now);
    ASSERT_TRUE(report);
    // Day 1 has nothing missing and is left out. Events sort naturally, so Day 2 comes before Day
    // 10. Files within an event are sorted, so a.mov comes before b.mov although b.mov was added
    // first. The final "" comes from the single line break that ends the text.
    const QStringList expected = {
        "Missing original files in “Trip”",
        lib,
        "Checked Mar 8, 2026 · 3 files in 2 events",
        "",
        "These files are linked into the library, not copied. The file each link points to can't be found:",
        "the drive is not connected, or the file was moved, renamed or deleted.",
        "",
        "Event: Day 2 (2)",
        "  a.mov",
        "      was at: /Volumes/Card/a.mov",
        "  b.mov",
        "      was at: /Volumes/Card/b.mov",
        "",
        "Event: Day 10 (1)",
        "  c.mov",
        "      was at: " + lib + "/Day 10/Original Media/../c.mov",
        "",
    };
    EXPECT_EQ(report->split(u'\n'), expected) << "ends with one line break";

    LibraryBuilder single(QStringLiteral("Single"));
    single.event(QStringLiteral("Ev")).mediaLink(QStringLiteral("a.mov"), QStringLiteral("/nowhere/a.mov"));
    const QString singleLib = single.write(folder);
    const std::optional<QString> one =
        Cleanup::missingOriginalsReport(singleLib, QStringLiteral("Single"), now);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->split(u'\n').at(2), QStringLiteral("Checked Mar 8, 2026 · 1 file in 1 event"));

    LibraryBuilder complete(QStringLiteral("Complete"));
    complete.event(QStringLiteral("Ev")).media(QStringLiteral("a.mov"), 100);
    // A library with nothing missing has no report, and neither does a bundle that does not exist.
    EXPECT_EQ(Cleanup::missingOriginalsReport(complete.write(folder), QStringLiteral("Complete"), now),
              std::nullopt);
    EXPECT_EQ(Cleanup::missingOriginalsReport(folder + "/Missing.fcpbundle", QStringLiteral("Missing"), now),
              std::nullopt);
}
