// The self-test as the command line runs it: every check passes on a good system, and without
// a temporary folder to build its sample in it fails check by check, leaving nothing behind.

#include "Catalogue/Logs/ErrorLog.h"
#include "MissingFiles/MissingFiles.h"
#include "Tests/Harness/CapturedSelfTest.h"
#include "Tests/Harness/MountFacts.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace pellimor;
using test::TestEnv;

namespace {

// Runs the self-test through the harness, returning whether it passed and the lines it printed.
std::pair<bool, QStringList> runSelfTest() {
    return test::capturedSelfTest(MissingFiles::selfTest);
}

// The checks' texts in the order the self-test prints them, eighteen in all.
const QStringList kChecks{
    "four broken links are listed, the real original is not",
    "search finds files by the real file's name, any letter case",
    "two same-named files of different sizes are not used",
    "the same event and name inside a library wins over same-named strangers",
    "a file the user marked as right is used; a mark on a file that is gone is ignored",
    "the file in the same two folders wins over a same-named file elsewhere",
    "the folder path is compared with the old one: only the drive changed scores highest",
    "among weaker matches, the one sharing more of the old folder path is listed first",
    "copy: the broken link became a real copy of the found file",
    "copy: the found file is still where it was",
    "repair link: the link now points at the found file",
    "a found file of a different type is refused",
    "a real original is never replaced",
    "an already repaired file is left alone",
    "no temporary files are left in Original Media",
    "the log records where the old link pointed",
    "the same broken link in backup copies on unconnected drives is not a find",
    "a real file listed on an unconnected drive is a lead to check, not counted as found",
};

// Both prefixes are eight characters wide, so every check text starts in the same column.
QStringList withMarks(const QStringList& failing) {
    QStringList lines;
    for (const QString& check : kChecks)
        lines.append((failing.contains(check) ? "  FAIL  " : "  ok    ") + check);
    return lines;
}

} // namespace

TEST(MissingSelfTest, passesEveryCheckInOrderAndLeavesNoSampleBehind) {
    // The space in the folder name makes the sample's paths hold a space.
    const QString temp = TestEnv::freshDir(QStringLiteral("missing selftest"));
    const QString data = TestEnv::freshDir(QStringLiteral("missing-selftest-data"));
    // Its copy checks the room on the sample's drive first.
    if (const std::optional<std::string> why = test::whyNoMountFacts(temp))
        GTEST_SKIP() << *why;
    // TMPDIR decides where the sample is built, and the data folder is kept apart to show nothing
    // is written there.
    test::ScopedEnvironment tmpdir("TMPDIR", temp);
    test::ScopedEnvironment dataDir("TOVLIN_DATA_DIR", data);
    // Headless is saved and set for the run, and restored right after it, before the checks on the
    // results.
    const bool wasHeadless = ErrorLog::headless();
    ErrorLog::setHeadless(true);

    const auto [passed, lines] = runSelfTest();
    ErrorLog::setHeadless(wasHeadless);
    EXPECT_TRUE(passed);
    // Every check prints "ok" in order, then the closing pass line.
    EXPECT_EQ(lines, withMarks({}) + QStringList{"MISSING FILES CHECKS PASSED"});
    // The sample must be gone from TMPDIR when the run ends.
    EXPECT_TRUE(QDir(temp).isEmpty()) << QDir(temp).entryList().join(u' ').toStdString();
    EXPECT_TRUE(QDir(data).isEmpty()) << "its repair log lives in the sample";
}

TEST(MissingSelfTest, withoutASampleEveryCheckThatNeedsOneFails) {
    const QString folder = TestEnv::freshDir(QStringLiteral("missing-selftest-plain"));
    const QString plain = folder + QStringLiteral("/plain");
    // TMPDIR is first a plain file and then a path that does not exist, so in neither case can a
    // sample folder be made.
    test::writeFile(plain, "not a folder");
    test::ScopedEnvironment data("TOVLIN_DATA_DIR",
                                 TestEnv::freshDir(QStringLiteral("missing-selftest-data")));
    const bool wasHeadless = ErrorLog::headless();
    ErrorLog::setHeadless(true);
    const QString cwd = QDir::currentPath();
    // The current folder's listing, hidden entries included, shows nothing spills there when
    // TMPDIR fails.
    const QStringList cwdListing = QDir(cwd).entryList(QDir::AllEntries | QDir::Hidden);

    // The walk finds nothing for a.mov and b.mov, so every repair check fails rather than
    // passing for want of something to do; only the checks on texts and records pass.
    const QStringList failing = kChecks.mid(0, 6) + QStringList{kChecks.at(7)} + kChecks.mid(8, 8);
    for (const QString& where : QStringList{plain, folder + QStringLiteral("/missing")}) {
        SCOPED_TRACE(where.toStdString());
        test::ScopedEnvironment tmpdir("TMPDIR", where);
        // A failing run must also leave the fixture folder exactly as it was.
        const QStringList before = test::treeListing(folder);
        const auto [passed, lines] = runSelfTest();
        EXPECT_FALSE(passed);
        EXPECT_EQ(lines, withMarks(failing) + QStringList{QStringLiteral("FAILED: %1").arg(failing.size())});
        EXPECT_EQ(test::treeListing(folder), before);
        EXPECT_EQ(QDir(cwd).entryList(QDir::AllEntries | QDir::Hidden), cwdListing);
    }
    ErrorLog::setHeadless(wasHeadless);
}
