// Starts the built program on a Wayland display, as a desktop without X11 would: a headless
// compositor of its own (weston's headless backend) in a private runtime folder. The program
// needs Qt's Wayland plug-in there, or it aborts before its window exists.

#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>

using pellimor::test::TestEnv;

namespace {

// The compositor creates this socket inside the private runtime folder, and the program finds it
// there through WAYLAND_DISPLAY, so both processes must be given the same XDG_RUNTIME_DIR.
const QString kSocket = QStringLiteral("tovlin-wayland");

// Stops a child that is still running, asking first.
void stop(QProcess& process) {
    // TearDown calls this even when SetUp skipped before starting anything, so a process that
    // never ran is left alone.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // A child that ignores the request for 30 seconds is killed, so TearDown cannot hang on it.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
}

// SetUp starts the compositor, the test starts the program against it, and TearDown stops the
// program before the compositor, so the client never outlives its display.
class WaylandStartEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        // An empty path means weston is not on the PATH.
        if (weston.isEmpty())
            GTEST_SKIP() << "weston is not installed (Debian package weston): there is no headless "
                            "Wayland compositor to start the program on";
        // A compositor's runtime folder belongs to its user alone, or it refuses the folder.
        ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // Only the --socket name below decides where the compositor listens; the display of the
        // session running the tests is kept out.
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        compositor.setProcessEnvironment(environment);
        compositor.setProcessChannelMode(QProcess::MergedChannels);
        compositor.start(weston,
                         {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--no-config"),
                          QStringLiteral("--idle-time=0"), QStringLiteral("--socket=") + kSocket});
        const QString socket = QDir(runtime).filePath(kSocket);
        // The wait ends as soon as the socket appears or weston exits. Either way the check below
        // tells which happened.
        pellimor::test::waitUntil(
            [&] { return QFileInfo::exists(socket) || compositor.state() == QProcess::NotRunning; });
        // A missing socket skips the test rather than failing it, and shows weston's merged
        // output.
        if (!QFileInfo::exists(socket))
            GTEST_SKIP() << "weston could not start a headless compositor on this machine: "
                         << compositor.readAll().toStdString();
    }

    void TearDown() override {
        stop(program);
        stop(compositor);
    }

    QString errorLog() const {
        // The program writes its error log into the data folder named by TOVLIN_DATA_DIR. A log
        // that does not exist yet reads as empty, so polling simply keeps waiting.
        QFile log(QDir(data).filePath(QStringLiteral("error-log.txt")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // These members are initialised in declaration order: root first, then the paths built from
    // it. Then made creates the runtime folder, which SetUp needs when it sets its permissions.
    const QString root = TestEnv::freshDir(QStringLiteral("wayland"));
    const QString runtime = QDir(root).filePath(QStringLiteral("runtime"));
    const QString data = QDir(root).filePath(QStringLiteral("data"));
    const bool made = QDir().mkpath(runtime) && QDir().mkpath(QDir(root).filePath(QStringLiteral("home")));
    QProcess compositor;
    QProcess program;
};

TEST_F(WaylandStartEndToEndTest, theMainWindowComesUpOnAWaylandDisplay) {
    ASSERT_TRUE(made);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY the program cannot reach an X11 server instead.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
    // Wayland only: no falling back on another display plug-in.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // HOME and the XDG folders point at the private home, so the program touches no real user
    // files.
    environment.insert(QStringLiteral("HOME"), QDir(root).filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(root).filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(root).filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("TOVLIN_DATA_DIR"), data);
    environment.insert(QStringLiteral("TOVLIN_VOLUMES_ROOT"), QDir(root).filePath(QStringLiteral("Volumes")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TOVLIN_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(30000));

    // The main window's first showing writes the start marker.
    pellimor::test::waitUntil([&] {
        // The wait ends on the start marker or on the program's exit. The checks below separate an
        // abort from a slow start.
        return errorLog().contains(QStringLiteral(" INFO start: Tovlin ")) ||
               program.state() == QProcess::NotRunning;
    });
    EXPECT_EQ(program.state(), QProcess::Running)
        << "ended with status " << program.exitCode() << ": " << program.readAll().toStdString();
    EXPECT_TRUE(errorLog().contains(QStringLiteral(" INFO start: Tovlin ")))
        << program.readAll().toStdString();
}

} // namespace
