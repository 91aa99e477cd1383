#pragma once

// A D-Bus of the test's own (dbus-daemon) and the stand-in services a test starts on it, so
// the system adapters that talk D-Bus run end to end without touching the machine's buses.

#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <signal.h>
#include <sys/prctl.h>

namespace pellimor::test {

// A child process that dies with the test process and is killed when this object goes.
class ChildProcess {
public:
    explicit ChildProcess(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(environment);
        // Should the test process itself be killed, the child goes too.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start();
    }
    ~ChildProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Its first line of output, once it has written one; empty when it ended without one.
    QString firstLine() {
        waitUntil([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                  "the process's first line");
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// A session bus of the test's own. Its socket lies in a folder of the test's own, which goes
// with it: the session bus's own configuration listens in /tmp, where a killed daemon's
// socket would stay.
class PrivateBus {
public:
    // Why a private bus cannot be had here (for GTEST_SKIP), or empty.
    static QString unavailable() {
        if (daemon().isEmpty())
            return QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon): the test "
                                  "needs it to start a bus of its own");
        return {};
    }

    PrivateBus()
        : m_daemon(daemon(),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--address=unix:dir=") + TestEnv::freshDir(QStringLiteral("bus")),
                    QStringLiteral("--print-address")}),
          m_address(m_daemon.firstLine()) {}

    // Empty when the daemon did not start (errors() says why).
    const QString& address() const { return m_address; }
    QString errors() { return m_daemon.errors(); }

    // This process's environment with the bus as the session bus, for a service started on it.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return environment;
    }

private:
    static QString daemon() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }

    ChildProcess m_daemon;
    QString m_address;
};

} // namespace pellimor::test
