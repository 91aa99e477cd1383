// The main of every test binary: a Qt application object (so event loops, timers and queued
// calls work) and private temporary folders for everything the program would write.

#include "Tests/Harness/TestEnv.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef TOVLIN_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

namespace {

// The processes whose parent is this one, those that have ended and wait to be reaped included.
QList<pid_t> children() {
    QList<pid_t> found;
    const pid_t self = ::getpid();
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and brackets of its own.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == self)
            found.append(pid);
    }
    return found;
}

// Whatever a test started and left running goes with the test program: a program a test ran
// may have detached one of its own (a file manager, the stand-in editor), which would
// otherwise live on holding the test runner's output open, so that the runner waits for it
// long after the test ended. As the parent of every orphan below it (a subreaper), this
// process sees them all, also when the runner ends it for taking too long.
void endLeftovers() {
    for (int round = 0; round < 50; ++round) {
        const QList<pid_t> left = children();
        if (left.isEmpty())
            return;
        for (const pid_t pid : left)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : left)
            ::waitpid(pid, nullptr, 0);
    }
}

// A child started to see a window on a screen of one size (TOVLIN_TEST_SCREEN=WxH) gets an
// offscreen screen of that size; the configuration file must outlive the application.
void useScreenOfSize(QTemporaryFile& configuration) {
    const QList<QByteArray> size = qgetenv("TOVLIN_TEST_SCREEN").split('x');
    if (size.size() != 2 || !configuration.open())
        return;
    configuration.write(
        QByteArrayLiteral("{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": ") +
        size.at(0) + QByteArrayLiteral(", \"height\": ") + size.at(1) +
        QByteArrayLiteral(", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}"));
    configuration.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configuration.fileName()));
}

} // namespace

// The undefined-behaviour checks stop at the first fault (the build says so); the report names
// where it came from.
extern "C" const char* __ubsan_default_options();
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}

int main(int argc, char** argv) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::testing::InitGoogleTest(&argc, argv);
    pellimor::test::TestEnv::setUp();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    QTemporaryFile screenConfiguration;
    if (qEnvironmentVariableIsSet("TOVLIN_TEST_SCREEN"))
        useScreenOfSize(screenConfiguration);
    // A file chooser is the desktop's own where the platform theme offers one, and that one no
    // test can answer; a desktop's QT_QPA_PLATFORMTHEME reaches even the offscreen platform.
    // Tests reach choosers through scripted prompts; the few that try the real prompts meet
    // Qt's own dialog, which they can drive.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    int result = 0;
    {
        TestApp app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    pellimor::test::TestEnv::tearDown();
    endLeftovers();
    return result;
}
