// "tovlin --help" and "tovlin --version" print and exit like every other switch, with no
// display and no window; the usage names every switch the program answers to and the
// environment it reads. And the sample set's catalogue, started by the run command's script,
// is one the program reads as watched folders.

#include "Catalogue/Store/CatalogFile.h"
#include "Shell/CommandLine.h"
#include "Tests/Harness/ProgramRun.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace pellimor;
using test::Ended;
using test::TestEnv;

namespace {

// No display of any kind: a switch that fell through to the window would say so and end 1.
Ended run(const QString& program, const QStringList& arguments) {
    return test::runProgram(program, arguments,
                            test::environmentWithoutDisplay(QProcessEnvironment::systemEnvironment()));
}

// The usage line of a switch: two blanks, the switch, then a blank or the line's end.
bool listsSwitch(const QString& usage, const QString& name) {
    for (const QString& line : usage.split(u'\n')) {
        if (line == QStringLiteral("  ") + name || line.startsWith(QStringLiteral("  ") + name + u' '))
            return true;
    }
    return false;
}

} // namespace

TEST(UsageEndToEndTest, helpAndVersionPrintAndExitWithoutAWindow) {
    const Ended help = run(QStringLiteral(TOVLIN_EXECUTABLE), {QStringLiteral("--help")});
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.exitCode, 0) << help.errors.toStdString();
    EXPECT_TRUE(help.errors.isEmpty()) << help.errors.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: tovlin"))) << help.out.toStdString();

    QStringList expected = {QStringLiteral("--scan FOLDER..."), QStringLiteral("--resume"),
                            QStringLiteral("--help"), QStringLiteral("--version"),
                            QStringLiteral("--selftest-manual")};
    for (const CommandLine::Switch& row : CommandLine::switches())
        expected.append(row.name);
    for (const QString& name : expected)
        EXPECT_TRUE(listsSwitch(help.out, name)) << name.toStdString() << " missing from\n"
                                                 << help.out.toStdString();
    for (const char* variable :
         {"TOVLIN_DATA_DIR", "TOVLIN_VOLUMES_ROOT", "TOVLIN_FCP_APP", "TOVLIN_MODEL_URL"})
        EXPECT_TRUE(listsSwitch(help.out, QString::fromLatin1(variable))) << variable;
    // Each switch has a line saying what it does, not just its name.
    for (const QString& line : help.out.split(u'\n')) {
        if (line.startsWith(QStringLiteral("  --"))) {
            EXPECT_GT(line.simplified().count(u' '), 1) << line.toStdString();
        }
    }

    const Ended version = run(QStringLiteral(TOVLIN_EXECUTABLE), {QStringLiteral("--version")});
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(version.exitCode, 0) << version.errors.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("Tovlin " TOVLIN_VERSION " (" TOVLIN_BUILD_NUMBER ")\n"));
    EXPECT_TRUE(version.errors.isEmpty()) << version.errors.toStdString();
}

TEST(UsageEndToEndTest, theSampleCatalogueWatchesItsFoldersAndHoldsNothingYet) {
    const QString root = TestEnv::freshDir(QStringLiteral("watch-folders"));
    // Names a hand-written JSON string gets wrong: quotes, backslashes, non-ASCII letters.
    const QStringList folders = {QDir(root).filePath(QStringLiteral("Volumes")),
                                 QDir(root).filePath(QStringLiteral(R"(Home/Movies "2024" \ Cuts)")),
                                 QDir(root).filePath(QStringLiteral("Home/Película"))};
    for (const QString& folder : folders)
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString data = QDir(root).filePath(QStringLiteral("data"));
    const QString script = QStringLiteral(TOVLIN_SOURCE_DIR "/scripts/watch-folders.sh");

    const Ended written = run(script, QStringList{data} + folders);
    ASSERT_TRUE(written.finished);
    ASSERT_EQ(written.exitCode, 0) << written.errors.toStdString();
    QFile file(QDir(data).filePath(QStringLiteral("catalog.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const Result<CatalogFile::Contents> contents = CatalogFile::decode(bytes);
    ASSERT_TRUE(contents) << contents.error().toStdString() << "\n" << bytes.toStdString();
    EXPECT_TRUE(contents->libraries.isEmpty());
    QStringList roots;
    for (const ScanRoot& r : contents->roots) {
        roots.append(r.path);
        EXPECT_FALSE(r.lastScan.has_value());
    }
    EXPECT_EQ(roots, folders);

    // A catalogue already there is the user's: left as it is, and said so.
    const Ended again = run(script, {data, folders.front()});
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.errors.contains(QStringLiteral("left as it is"))) << again.errors.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}
