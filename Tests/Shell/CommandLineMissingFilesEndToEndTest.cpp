// The built program with the missing-files switches: the search of one library in one folder,
// printed as the saved list, and the chain of the three self-tests.

#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/MountFacts.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace pellimor;
using fixtures::LibraryBuilder;
using test::TestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;

namespace {

// Holds one finished run. exitCode stays -1 when the run timed out and becomes -2 when the program
// did not exit normally, so both differ from any real exit code. Because lines is split at every
// line feed, output ending in a line feed leaves an empty last element, which the expected lists
// below count.
struct Outcome {
    int exitCode = -1;
    QStringList lines; // standard output, split at line feeds
    QString errors;
};

// Starts the built program at TOVLIN_EXECUTABLE and waits up to 240000 ms, four minutes. On
// timeout it kills the process and waits again so it is reaped, records a test failure and returns
// the default Outcome with empty lines.
Outcome runTovlin(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TOVLIN_EXECUTABLE), arguments);
    Outcome run;
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "tovlin did not finish: " << arguments.join(' ').toStdString();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    // Both streams are read only after the process has ended, so each holds the whole output.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Failure messages carry both streams so a mismatch can be read without rerunning.
std::string describe(const Outcome& run) {
    return QString("stdout:\n" + run.lines.join('\n') + "\nstderr:\n" + run.errors).toStdString();
}

// A data folder of the run's own, to show that nothing writes an error log there.
QProcessEnvironment environmentWith(const QString& data, const QString& temp = {}) {
    // Starts from the caller's environment so everything else is inherited. Only the data folder
    // is replaced, and TMPDIR only when a non-empty temp path is given.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOVLIN_DATA_DIR"), data);
    if (!temp.isEmpty())
        environment.insert(QStringLiteral("TMPDIR"), temp);
    return environment;
}

// kHead and kCaution are compared word for word, so any change to the program's wording must be
// made here too.
const QString kHead =
    QStringLiteral("These files are linked into the library, not copied, and the file each link "
                   "points to can't be found.");
const QString kCaution =
    QStringLiteral("A file is matched by its name only. Check it is the right one before "
                   "relinking in Final Cut (File ▸ Relink Files).");

} // namespace

// Only the two linked clips count as missing; A000.mov is copied into the library and stays out of
// the counts. The backup holds a001.MOV, whose name differs from A001.mov only in letter case, and
// it is still reported as found, as a name-only match.
TEST(CommandLineMissingFilesEndToEnd, missingSearchPrintsTheListAndChangesNothing) {
    const QString folder = TestEnv::freshDir(QStringLiteral("missing-search"));
    LibraryBuilder trip(QStringLiteral("Trip"));
    trip.event(QStringLiteral("Day 1"))
        .media(QStringLiteral("A000.mov"), 1000)
        .mediaLink(QStringLiteral("A001.mov"), QStringLiteral("/Volumes/Card/A001.mov"))
        .mediaLink(QStringLiteral("B002.mov"), QStringLiteral("/Volumes/Card/B002.mov"));
    const QString library = trip.write(folder + QStringLiteral("/Libraries"));
    const QString found = folder + QStringLiteral("/Backup");
    FixtureFiles::writeRandom(found + QStringLiteral("/Footage/a001.MOV"), 2000);
    const QString data = folder + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(data));
    // This snapshot of the whole folder, library included, is compared after each run to show the
    // search wrote nothing.
    const QStringList before = test::treeListing(folder);

    const Outcome run = runTovlin({"--missing-search", library, found}, environmentWith(data));
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    ASSERT_FALSE(run.lines.isEmpty());
    // Only the start of the heading is checked; the rest of that line is left free.
    EXPECT_TRUE(run.lines.first().startsWith("Missing original files — Tovlin, ")) << describe(run);
    const QStringList expected = {
        "2 files in 1 library",
        kHead,
        "Looked in: this Mac's user folder, " + found,
        "1 found by name, 1 not found",
        kCaution,
        "",
        "Library: Trip  (Macintosh HD)",
        library,
        "  Event: Day 1 (2)",
        "    A001.mov",
        "        was at: /Volumes/Card/A001.mov",
        "        found:  " + found + "/Footage/a001.MOV",
        "        match:  Same name only — check",
        "    B002.mov",
        "        was at: /Volumes/Card/B002.mov",
        "        not found",
        "",
        "",
    };
    // mid(1) skips the heading. The two trailing empty strings are the list's own closing blank
    // line and the piece after the final line feed.
    EXPECT_EQ(run.lines.mid(1), expected) << "the list's own line break, then the printed one";
    EXPECT_EQ(test::treeListing(folder), before);
    EXPECT_TRUE(QDir(data).isEmpty()) << "no error log, nothing";

    // What cannot be read shows as what it is, and the run still ends well.
    const struct {
        const char* what;
        QString library;
        QString folder;
        QStringList counts;
    } partial[] = {
        {"a missing folder", library, folder + "/nowhere", {"2 files in 1 library"}},
    };
    // With a folder that does not exist nothing can be found, so both links land in "not found". A
    // count starting with '0' would mean no missing files at all, and so 0 not found.
    for (const auto& c : partial) {
        SCOPED_TRACE(c.what);
        const Outcome quiet = runTovlin({"--missing-search", c.library, c.folder}, environmentWith(data));
        EXPECT_EQ(quiet.exitCode, 0) << describe(quiet);
        ASSERT_GE(quiet.lines.size(), 6) << describe(quiet);
        EXPECT_EQ(quiet.lines.at(1), c.counts.first());
        EXPECT_EQ(quiet.lines.at(3), "Looked in: this Mac's user folder, " + c.folder);
        EXPECT_EQ(quiet.lines.at(4), c.counts.first().startsWith('0') ? "0 found by name, 0 not found"
                                                                      : "0 found by name, 2 not found");
    }
    EXPECT_EQ(test::treeListing(folder), before);
}

// TMPDIR points at a fresh folder so that leftovers from the self-tests can be seen afterwards.
TEST(CommandLineMissingFilesEndToEnd, selftestCleanupRunsTheThreeSelfTestsInOrderAndCleansUp) {
    const QString temp = TestEnv::freshDir(QStringLiteral("selftest-cleanup-tmp"));
    const QString data = TestEnv::freshDir(QStringLiteral("selftest-cleanup-data"));
    // The missing-files checks copy a file after checking the room on the sample's drive.
    if (const std::optional<std::string> why = test::whyNoMountFacts(temp))
        GTEST_SKIP() << *why;
    const Outcome run = runTovlin({"--selftest-cleanup"}, environmentWith(data, temp));
    EXPECT_EQ(run.exitCode, 0) << describe(run);
    const qsizetype safety = run.lines.indexOf("ALL SAFETY CHECKS PASSED");
    const qsizetype signature = run.lines.indexOf("SIGNATURE CHECKS PASSED");
    const qsizetype missing = run.lines.indexOf("MISSING FILES CHECKS PASSED");
    // indexOf returns -1 for an absent verdict, so this strict chain also proves that all three
    // verdicts are present. For example, if signature is -1, safety < signature fails.
    EXPECT_TRUE(safety >= 0 && safety < signature && signature < missing) << describe(run);
    // The single empty string is the piece after the last line feed, so no output follows the
    // final verdict.
    EXPECT_EQ(run.lines.mid(missing + 1), QStringList{""}) << "nothing after the last verdict";
    // filter matches substrings with case sensitivity, so any line containing FAIL fails the test.
    EXPECT_TRUE(run.lines.filter("FAIL").isEmpty()) << describe(run);
    EXPECT_TRUE(QDir(temp).isEmpty()) << QDir(temp).entryList().join(' ').toStdString();
    EXPECT_TRUE(QDir(data).isEmpty());
}
