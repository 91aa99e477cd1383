// The saved list of missing files: its head, the search block with its counts, the order of
// libraries and events, and what each file's lines say about what was found.

#include "MissingFiles/MissingFiles.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Harness/PinnedLocale.h"
#include "Tests/Harness/TestEnv.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pellimor;
using test::TestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;

namespace {

// Fixed UTC clock passed to every report call below, so the title's date never depends on when the
// suite runs.
const QDateTime kNow(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::UTC);
// Sentence that follows the counts line in every report, including one with no files at all.
const QString kHead =
    QStringLiteral("These files are linked into the library, not copied, and the file each link "
                   "points to can't be found.");
// Closing sentence of the search block; it appears only when a list of searched places is passed,
// even an empty one.
const QString kCaution =
    QStringLiteral("A file is matched by its name only. Check it is the right one before "
                   "relinking in Final Cut (File ▸ Relink Files).");

// Library name is the bundle's complete base name, so "/Volumes/W/Trip.fcpbundle" gives "Trip".
// The drive is always "W", and the file name is the last part of the target, so the wanted name
// and the link's name agree.
MissingFile missing(const QString& libraryPath, const QString& event, const QString& target) {
    const QString library = QFileInfo(libraryPath).completeBaseName();
    return MissingFile{library, libraryPath, QStringLiteral("W"), event, QFileInfo(target).fileName(),
                       target};
}

// Resolves symbolic links and dot segments, so the paths written into the expected text take the
// same form as the found texts; Qt returns an empty string if the path does not exist.
QString real(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

// One missing file with one found copy whose folders "Footage/Day 1/a.mov" match the old target;
// only the drive part differs. With a single found text, the match line names no path.
TEST(MissingReport, oneFileAndAStrongMatchWithOneTextShowsNoPath) {
    // English (US) is pinned so the title date and the counts are formatted the same on every
    // machine.
    const test::PinnedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString root = real(TestEnv::freshDir(QStringLiteral("report-one")));
    const QString archive = root + "/Archive/Footage/Day 1/a.mov";
    FixtureFiles::writeRandom(archive, 10);
    const MissingFile file =
        missing("/Volumes/W/Trip.fcpbundle", "Day 1", "/Volumes/Old RAID/Footage/Day 1/a.mov");
    // Found maps the lower-case wanted name to its found texts, here the one archive path.
    const MissingFiles::Found found = {{"a.mov", {archive}}};

    // Layout: title, counts, head, a blank line, then "Library: name  (drive)", its path, "
    // Event: name (count)", the file name at four spaces and its details at eight.
    const QString expected = "Missing original files — Tovlin, May 1, 2024\n"
                             "1 file in 1 library\n" +
                             kHead +
                             "\n"
                             "\n"
                             "Library: Trip  (W)\n"
                             "/Volumes/W/Trip.fcpbundle\n"
                             "  Event: Day 1 (1)\n"
                             "    a.mov\n"
                             "        was at: /Volumes/Old RAID/Footage/Day 1/a.mov\n"
                             "        found:  " +
                             archive +
                             "\n"
                             "        match:  Same folders, other drive\n";
    // Arguments are the files, the found lists, the searched places (nullopt means no search
    // block), the user's picks by file id, and the clock.
    EXPECT_EQ(MissingFiles::report({file}, found, std::nullopt, {}, kNow), expected);

    // The user's pick is as strong, and with one text it shows no path either.
    const QString picked = MissingFiles::report({file}, found, std::nullopt, {{file.id(), archive}}, kNow);
    // A pick keyed by the file's id turns the match into "Chosen by you", which is also strong, so
    // no path follows it.
    EXPECT_TRUE(picked.endsWith("        match:  Chosen by you\n")) << picked.toStdString();
}

TEST(MissingReport, severalLibrariesAfterASearch) {
    const test::PinnedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString root = real(TestEnv::freshDir(QStringLiteral("report-several")));
    // Two found x.mov files of 10 and 20 bytes; only the archive keeps "Footage/Day 2/x.mov" from
    // the old target, so it is the one named after the dash.
    const QString backup = root + "/Backup/a/x.mov";
    const QString archive = root + "/Archive/Footage/Day 2/x.mov";
    FixtureFiles::writeRandom(backup, 10);
    FixtureFiles::writeRandom(archive, 20);
    // Both copies are written with the same arguments so that they agree, giving "Same name, 2
    // copies agree" with no path named.
    const QStringList agreeing = {root + "/c1/z.mov", root + "/c2/z.mov"};
    for (const QString& copy : agreeing)
        FixtureFiles::writeRandom(copy, 64, 7);
    const QStringList differing = {root + "/u1/u.mov", root + "/u2/u.mov"};
    // Sizes 5 and 6 make the two u.mov copies differ, so nothing is proposed: "Unclear: 2
    // different files".
    FixtureFiles::writeRandom(differing.at(0), 5);
    FixtureFiles::writeRandom(differing.at(1), 6);
    const QStringList pickable = {root + "/v1/v.mov", root + "/v2/v.mov"};
    // Same 5/6 split as the unclear pair, but the pick of the second copy below turns this file
    // into "Chosen by you" with that path.
    FixtureFiles::writeRandom(pickable.at(0), 5);
    FixtureFiles::writeRandom(pickable.at(1), 6);
    // l.mov's only text is a lead on drive B1, which is printed as a found line yet does not count
    // as found.
    const QString lead = MissingFiles::lead(root + "/x/l.mov", QStringLiteral("B1"));

    // Upper-case "B" sorts before "a", and "Day 10" before "Day 2": plain code-point order.
    const QString b = QStringLiteral("/Volumes/W/B.fcpbundle");
    const QString a = QStringLiteral("/Volumes/W/a.fcpbundle");
    // Each file stands for one outcome: no entry in found, a strong match, agreeing copies, leads
    // only, unclear, picked, and an empty found list.
    const MissingFile none = missing(a, "Ev", "/Volumes/Old/s/n.mov");
    const MissingFile strong = missing(b, "Day 2", "/Volumes/Old RAID/Footage/Day 2/x.mov");
    const MissingFile agree = missing(a, "Ev", "/Volumes/Old/p/z.mov");
    const MissingFile leadOnly = missing(b, "Day 10", "/Volumes/Old/t/l.mov");
    const MissingFile unclear = missing(a, "Ev", "/Volumes/Old/q/u.mov");
    const MissingFile chosen = missing(a, "Ev", "/Volumes/Old/r/v.mov");
    const MissingFile empty = missing(a, "Ev", "/Volumes/Old/e/k.mov");
    // Within event "Ev" the files keep this list's order (n, z, u, v, k), while libraries and
    // events are regrouped in code-point order.
    const QList<MissingFile> files = {none, strong, agree, leadOnly, unclear, chosen, empty};
    const MissingFiles::Found found = {
        {"x.mov", {backup, archive}}, {"z.mov", agreeing}, {"l.mov", {lead}},
        {"u.mov", differing},         {"v.mov", pickable}, {"k.mov", {}},
    };
    // Picks are keyed by MissingFile::id(), not by the wanted name.
    const QHash<QString, QString> picked = {{chosen.id(), pickable.at(1)}};

    // The lines after the search block: library B comes before a, and "Day 10" before "Day 2".
    // Each event's count in parentheses is 1, 1 and 5.
    const QStringList libraries = {
        "",
        "Library: B  (W)",
        b,
        "  Event: Day 10 (1)",
        "    l.mov",
        "        was at: /Volumes/Old/t/l.mov",
        "        found:  " + lead,
        "  Event: Day 2 (1)",
        "    x.mov",
        "        was at: /Volumes/Old RAID/Footage/Day 2/x.mov",
        "        found:  " + backup,
        "        found:  " + archive,
        "        match:  Same folders, other drive — " + archive,
        "",
        "Library: a  (W)",
        a,
        "  Event: Ev (5)",
        "    n.mov",
        "        was at: /Volumes/Old/s/n.mov",
        "        not found",
        "    z.mov",
        "        was at: /Volumes/Old/p/z.mov",
        "        found:  " + agreeing.at(0),
        "        found:  " + agreeing.at(1),
        "        match:  Same name, 2 copies agree",
        "    u.mov",
        "        was at: /Volumes/Old/q/u.mov",
        "        found:  " + differing.at(0),
        "        found:  " + differing.at(1),
        "        match:  Unclear: 2 different files",
        "    v.mov",
        "        was at: /Volumes/Old/r/v.mov",
        "        found:  " + pickable.at(0),
        "        found:  " + pickable.at(1),
        "        match:  Chosen by you — " + pickable.at(1),
        "    k.mov",
        "        was at: /Volumes/Old/e/k.mov",
    };
    // Counts line: seven files across the two distinct library paths.
    const QStringList head = {"Missing original files — Tovlin, May 1, 2024", "7 files in 2 libraries",
                              kHead};
    // Searched places are joined with ", ". Found by name counts x, z, u and v (4). Not found
    // counts n, k and lead-only l (3), and l is the one flagged as maybe on an unconnected drive.
    const QStringList searchBlock = {
        "Looked in: this Mac's user folder, /Volumes/Backup",
        "4 found by name, 3 not found (1 of those may be on a drive that is not connected)",
        kCaution,
    };
    const QStringList searched = {"this Mac's user folder", "/Volumes/Backup"};
    // The report ends in a newline, so splitting yields a final empty string, appended here to the
    // expected list.
    EXPECT_EQ(MissingFiles::report(files, found, searched, picked, kNow).split(u'\n'),
              head + searchBlock + libraries + QStringList{""});

    // Without a search: no search block and no "not found", the rest as it was.
    QStringList unsearched = libraries;
    // Without a search only the "not found" lines go; found lines, leads and match lines stay
    // unchanged.
    unsearched.removeAll(QStringLiteral("        not found"));
    EXPECT_EQ(MissingFiles::report(files, found, std::nullopt, picked, kNow).split(u'\n'),
              head + unsearched + QStringList{""});

    // K only while some file holds leads alone; a search of no places still shows the block.
    const QString noLeads = MissingFiles::report({strong, none}, found, QStringList(), {}, kNow);
    EXPECT_TRUE(noLeads.contains("\nLooked in: \n1 found by name, 1 not found\n")) << noLeads.toStdString();
}

TEST(MissingReport, anEmptyListAndTheDateOfAClockThatIsNotSet) {
    const test::PinnedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The epoch as the clock, used to show how an unset clock is dated.
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    const QString title = QStringLiteral("Missing original files — Tovlin, ");
    // At the epoch the title ends in an em dash instead of a date. With no files the report is
    // just title, counts and head.
    EXPECT_EQ(MissingFiles::report({}, {}, std::nullopt, {}, epoch),
              title + "—\n0 files in 0 libraries\n" + kHead + "\n");
    // A clock 400 days before the epoch also gives the dash. The search block still prints with
    // zero counts and the caution.
    EXPECT_EQ(MissingFiles::report({}, {}, QStringList{"/x"}, {}, epoch.addDays(-400)),
              title + "—\n0 files in 0 libraries\n" + kHead +
                  "\nLooked in: /x\n0 found by name, 0 not found\n" + kCaution + "\n");
    // Two days after the epoch a real date is printed, so the dash covers these earliest clocks
    // only.
    EXPECT_TRUE(
        MissingFiles::report({}, {}, std::nullopt, {}, epoch.addDays(2)).startsWith(title + "Jan 3, 1970\n"));
}
