// Starts the built program without a switch, offscreen, in private folders: it must come up as
// the windowed application, with its catalogue and its main window.

#include "Tests/Harness/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

using pellimor::test::ProgramEnvironment;

namespace {

class WindowedStartEndToEndTest : public ::testing::Test {
protected:
    const ProgramEnvironment program{QStringLiteral("windowed")};
    const QString dataDir = program.dataDir;
    QProcess process;

    void start(const QStringList& arguments) {
        ASSERT_TRUE(program.start(process, QStringLiteral(TOVLIN_EXECUTABLE), arguments));
    }

    // Waits until `done` holds, or the program has ended.
    bool waitFor(const std::function<bool()>& done, std::string_view what) {
        return pellimor::test::waitForProgram(done, &process, what);
    }

    QString errorLog() const {
        QFile log(program.dataFile(QStringLiteral("error-log.txt")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    void TearDown() override { pellimor::test::endProgram(process); }

    std::string output() {
        return QString(QString::fromUtf8(process.readAllStandardOutput()) + QStringLiteral("\nstderr:\n") +
                       QString::fromUtf8(process.readAllStandardError()))
            .toStdString();
    }
};

TEST_F(WindowedStartEndToEndTest, startsWithItsCatalogueAndShowsTheMainWindow) {
    start({});
    // The catalogue makes "posters" in the data folder as it loads, on a worker; the main
    // window's first showing writes the start marker. Either may come first.
    ASSERT_TRUE(waitFor(
        [&] {
            return errorLog().contains(QStringLiteral(" INFO start: Tovlin ")) &&
                   QFileInfo(QDir(dataDir).filePath(QStringLiteral("posters"))).isDir();
        },
        "the start marker in the error log and the posters folder"))
        << output();
    EXPECT_EQ(process.state(), QProcess::Running);
    EXPECT_EQ(errorLog().count(QStringLiteral(" INFO start: ")), 1);
}

TEST_F(WindowedStartEndToEndTest, checkWithoutItsLibraryStartsTheWindowedProgram) {
    start({QStringLiteral("--check")});
    ASSERT_TRUE(waitFor([&] { return QFileInfo(QDir(dataDir).filePath(QStringLiteral("posters"))).isDir(); },
                        "the posters folder"))
        << output();
    EXPECT_EQ(process.state(), QProcess::Running);
    // A windowed session keeps the error log whatever its arguments: only a switch that runs
    // leaves it alone. A second start hands itself over to the running one, which answers from
    // its event loop: by then its window has had its first showing, where the log begins.
    QProcess second;
    second.setProcessEnvironment(program.environment());
    second.start(QStringLiteral(TOVLIN_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForFinished(90000));
    ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(second.readAllStandardOutput().contains("its window was brought forward"));
    QFile log(QDir(dataDir).filePath(QStringLiteral("error-log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(" INFO start: Tovlin"));
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

// An empty path after "--scan" would have scanned the working folder and watched it.
TEST_F(WindowedStartEndToEndTest, aScanPathThatCannotBeKeptIsRefusedBeforeAnythingStarts) {
    start({QStringLiteral("--scan"), QString()});
    ASSERT_TRUE(process.waitForFinished(90000)) << output();
    EXPECT_EQ(process.exitCode(), 2) << output();
    EXPECT_TRUE(process.readAllStandardError().contains("empty path after --scan"));
    EXPECT_FALSE(QFileInfo::exists(QDir(dataDir).filePath(QStringLiteral("catalog.json"))));
}

} // namespace
