#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

} // namespace pellimor::test
