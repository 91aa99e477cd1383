#pragma once

#include "Tests/Harness/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <source_location>
#include <string_view>
#include <sys/stat.h>

namespace pellimor::test {

// What a run of a program left behind.
struct Ended {
    bool finished = false; // it ended by itself, neither killed at the time limit nor by a signal
    int exitCode = -1;
    QString out;
    QString errors;
};

// Runs `program` with `arguments` in `environment` and waits for it, two minutes at most (a
// limit that only ends a hung run; then it is killed and counts as not finished).
inline Ended runProgram(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Ended ended;
    ended.finished = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    ended.exitCode = process.exitCode();
    ended.out = QString::fromUtf8(process.readAllStandardOutput());
    ended.errors = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

// This process's environment with no display of any kind: a program that reached for the
// window would say so and end 1.
inline QProcessEnvironment environmentWithoutDisplay(QProcessEnvironment environment) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// How long a started program may take to reach what a test waits for: a scan of a hundred
// libraries by a build with the sanitizers, on a machine that runs many tests at once, stays far
// below it. Reaching it means the program hung.
inline constexpr int kProgramLimitMs = 120000;

// A private world for the built program, offscreen: a fresh folder `root` holding its home
// ("home"), data and config homes ("share", "config"), runtime folder ("run") and volumes root
// ("Volumes"), with `dataDir` ("data") its data folder. Nothing of the real home is reached.
class ProgramEnvironment {
public:
    explicit ProgramEnvironment(const QString& hint)
        : root(TestEnv::freshDir(hint)), dataDir(QDir(root).filePath(QStringLiteral("data"))) {
        for (const char* folder : {"home", "share", "config", "run", "Volumes"})
            QDir().mkpath(folder_(folder));
        // The runtime folder's owner alone may enter it, or Qt refuses it.
        ::chmod(QFile::encodeName(folder_("run")).constData(), 0700);
    }

    // This process's environment with the program's folders in place of the real ones.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder_("home"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_("share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_("config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_("run"));
        environment.insert(QStringLiteral("TOVLIN_VOLUMES_ROOT"), volumes());
        environment.insert(QStringLiteral("TOVLIN_DATA_DIR"), dataDir);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }
    QString volumes() const { return folder_("Volumes"); }
    QString dataFile(const QString& name) const { return QDir(dataDir).filePath(name); }

    // Starts `program` with `arguments` in this environment; false (and the test fails) when it
    // could not be started.
    bool start(QProcess& process, const QString& program, const QStringList& arguments) const {
        process.setProcessEnvironment(environment());
        process.setProgram(program);
        process.setArguments(arguments);
        process.start();
        const bool started = process.waitForStarted(30000);
        EXPECT_TRUE(started) << program.toStdString() << ": " << process.errorString().toStdString();
        return started;
    }

    const QString root;
    const QString dataDir;

private:
    QString folder_(const char* name) const { return QDir(root).filePath(QString::fromLatin1(name)); }
};

// Runs the event loop until `done` holds while `running` goes on (any started program when it is
// null); true when it holds. When `running` ends first, the answer is whether `done` holds then.
// When the program has not got there within kProgramLimitMs, the test fails at the caller's line,
// naming `what`.
inline bool waitForProgram(const std::function<bool()>& done, QProcess* running, std::string_view what,
                           std::source_location where = std::source_location::current()) {
    const QDeadlineTimer deadline(kProgramLimitMs);
    while (!done()) {
        if (running && running->state() == QProcess::NotRunning)
            return done();
        if (deadline.hasExpired()) {
            ADD_FAILURE_AT(where.file_name(), int(where.line()))
                << "Waited " << kProgramLimitMs / 1000 << " s in vain for " << what;
            return false;
        }
        // Lets the programs' output and ends be noticed; a file the program writes wakes no
        // event, so the condition is looked at again every few milliseconds.
        if (running) {
            QCoreApplication::processEvents();
            running->waitForFinished(5);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
    }
    return true;
}

// Ends `process` if it still runs: politely (SIGTERM) unless `kill`, and by force if it does
// not go.
inline void endProgram(QProcess& process, bool kill = false) {
    if (process.state() == QProcess::NotRunning)
        return;
    if (kill)
        process.kill();
    else
        process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace pellimor::test
