/*
 * Checks the system's Final Cut application service against application folders built on disk: the
 * TOVLIN_FCP_APP variable names the folder, and each test writes Info.plist files, links and
 * copied programs, then asks the service for the location, the information list, the running
 * instances, signals and opening. A real program (sleep) is copied over the fixture's executable
 * so its processes run that very file, and RunningProgram keeps them alive until the test's end.
 * Liveness is read from /proc, so the process tests need Linux. Tests that expect no application
 * skip when one sits at the usual place.
 */
#include "Platform/FinalCutApp.h"

#include "Platform/Services.h"
#include "Support/WorkPool.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pellimor;
using fixtures::PlistFormat;
using fixtures::PlistValue;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;
using test::TestEnv;

namespace {

// Sets (or unsets, with nothing) TOVLIN_FCP_APP for the scope's length.
class ScopedAppVariable {
public:
    // An empty optional unsets the variable; an empty string is still set, as an empty value,
    // which the not-installed test checks separately.
    explicit ScopedAppVariable(const std::optional<QString>& value) {
        if (value)
            qputenv("TOVLIN_FCP_APP", value->toUtf8());
        else
            qunsetenv("TOVLIN_FCP_APP");
    }
    // Unsets rather than restoring the earlier value, so when a nested scope ends the variable is
    // unset even while the outer scope lives; in the running test the nested link scope is the
    // outer one's last use before new scopes set it again.
    ~ScopedAppVariable() { qunsetenv("TOVLIN_FCP_APP"); }
};

// The tests call this after each change of the variable instead of holding one object across
// cases.
std::shared_ptr<platform::FinalCutApp> systemApp() {
    return platform::Services::system().finalCut;
}

// Tests that expect no application skip when a folder exists at this path, so an installation on
// the machine cannot decide their result.
bool usualPlaceTaken() {
    return QFileInfo::exists(QStringLiteral("/Applications/Final Cut Pro.app"));
}

} // namespace

TEST(SystemFinalCutApp, FindsTheApplicationTheEnvironmentNames) {
    const QString folder = TestEnv::freshDir("fcp");
    const QString xmlApp = folder + "/Final Cut Pro.app";
    // One information list is written as XML by the fixture, the other in binary form, so both
    // property list formats are read.
    FixtureFiles::writeFinalCutApp(xmlApp, "11.0.1");
    const QString binaryApp = folder + "/Final Cut Pro 10.app";
    FixtureFiles::writePlist(binaryApp + "/Contents/Info.plist",
                             PlistValue::dict({{"CFBundleIdentifier", "com.apple.FinalCut"},
                                               {"CFBundleShortVersionString", "10.8"}}),
                             PlistFormat::Binary);
    FixtureFiles::makeLink(folder + "/Linked.app", xmlApp);

    struct Case {
        QString variable;
        QString location;
        QString version;
    };
    // Each case gives the variable's value, the location it must come back as and the version read
    // from there: a trailing slash and a "./" step are tidied away, so all three spellings give
    // xmlApp.
    const Case cases[] = {
        {xmlApp, xmlApp, "11.0.1"},
        {xmlApp + "/", xmlApp, "11.0.1"},
        {folder + "/./Final Cut Pro.app", xmlApp, "11.0.1"},
        {binaryApp, binaryApp, "10.8"},
        // A link to the application is where the user put it; it is not resolved away.
        {folder + "/Linked.app", folder + "/Linked.app", "11.0.1"},
    };
    for (const Case& c : cases) {
        ScopedAppVariable variable(c.variable);
        const auto app = systemApp();
        const std::optional<QString> location = app->location();
        ASSERT_TRUE(location) << c.variable.toStdString();
        EXPECT_EQ(*location, c.location);
        // The list is read from the location just returned, so a wrong location would also fail
        // the version check.
        const std::optional<QVariantMap> info = app->infoDictionary(*location);
        ASSERT_TRUE(info) << c.variable.toStdString();
        EXPECT_EQ(info->value("CFBundleShortVersionString"), QVariant(c.version));
        EXPECT_EQ(info->value("CFBundleIdentifier"), QVariant(QStringLiteral("com.apple.FinalCut")));
    }
}

TEST(SystemFinalCutApp, AnythingButAnApplicationFolderOfThatIdentifierIsNotInstalled) {
    if (usualPlaceTaken())
        GTEST_SKIP() << "this machine has an application at the usual place";
    const QString folder = TestEnv::freshDir("not-fcp");
    const QString otherApp = folder + "/Motion.app";
    FixtureFiles::writePlist(otherApp + "/Contents/Info.plist",
                             PlistValue::dict({{"CFBundleIdentifier", "com.apple.motionapp"},
                                               {"CFBundleShortVersionString", "5.8"}}));
    const QString numericIdentifier = folder + "/Numeric.app";
    FixtureFiles::writePlist(numericIdentifier + "/Contents/Info.plist",
                             PlistValue::dict({{"CFBundleIdentifier", 7}}));
    // The identifier must match with its case: com.apple.finalcut does not count as the
    // application.
    const QString caseDiffers = folder + "/Case.app";
    FixtureFiles::writePlist(caseDiffers + "/Contents/Info.plist",
                             PlistValue::dict({{"CFBundleIdentifier", "com.apple.finalcut"}}));
    const QString garbage = folder + "/Garbage.app";
    FixtureFiles::writeBytes(garbage + "/Contents/Info.plist", "not a property list <<<");
    const QString arrayRoot = folder + "/Array.app";
    FixtureFiles::writePlist(arrayRoot + "/Contents/Info.plist", PlistValue::strings({"com.apple.FinalCut"}));
    const QString listIsFolder = folder + "/Folder.app";
    FixtureFiles::makeFolder(listIsFolder + "/Contents/Info.plist");
    const QString empty = folder + "/Empty.app";
    FixtureFiles::makeFolder(empty);
    // The information list of a real application, but the path names the file, not the folder.
    const QString realApp = folder + "/Final Cut Pro.app";
    FixtureFiles::writeFinalCutApp(realApp, "11.0");

    // Unset, empty and every broken folder must all give no location.
    const std::optional<QString> variables[] = {
        std::nullopt,
        QString(),
        folder + "/Missing.app",
        empty,
        otherApp,
        numericIdentifier,
        caseDiffers,
        garbage,
        arrayRoot,
        listIsFolder,
        realApp + "/Contents/Info.plist",
    };
    for (const std::optional<QString>& value : variables) {
        ScopedAppVariable variable(value);
        EXPECT_EQ(systemApp()->location(), std::nullopt) << value.value_or("(unset)").toStdString();
    }
}

TEST(SystemFinalCutApp, ReadsTheInformationListOfAnyApplicationFolder) {
    const QString folder = TestEnv::freshDir("info");
    const QString otherApp = folder + "/Motion.app";
    FixtureFiles::writePlist(otherApp + "/Contents/Info.plist",
                             PlistValue::dict({{"CFBundleIdentifier", "com.apple.motionapp"},
                                               {"CFBundleShortVersionString", "5.8"},
                                               {"LSMinimumSystemVersion", "14.0"}}),
                             PlistFormat::Binary);
    const QString noVersion = folder + "/NoVersion.app";
    FixtureFiles::writePlist(noVersion + "/Contents/Info.plist",
                             PlistValue::dict({{"CFBundleIdentifier", "com.apple.FinalCut"}}));
    const QString garbage = folder + "/Garbage.app";
    FixtureFiles::writeBytes(garbage + "/Contents/Info.plist", "bplist00 truncated");
    const QString arrayRoot = folder + "/Array.app";
    FixtureFiles::writePlist(arrayRoot + "/Contents/Info.plist", PlistValue::strings({"a", "b"}));

    const auto app = systemApp();
    const std::optional<QVariantMap> other = app->infoDictionary(otherApp);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->value("CFBundleShortVersionString"), QVariant(QStringLiteral("5.8")));
    // All three keys come back, LSMinimumSystemVersion included, so the whole list is returned
    // whatever the application's identifier.
    EXPECT_EQ(other->size(), 3);

    const std::optional<QVariantMap> unversioned = app->infoDictionary(noVersion);
    ASSERT_TRUE(unversioned);
    EXPECT_FALSE(unversioned->contains("CFBundleShortVersionString"));

    // Text that only begins like a binary list, a list whose root is an array, a missing folder
    // and a folder with no Contents all read as nothing.
    for (const QString& unreadable : QStringList{garbage, arrayRoot, folder + "/Missing.app", folder})
        EXPECT_EQ(app->infoDictionary(unreadable), std::nullopt) << unreadable.toStdString();
}

namespace {

// A program that runs until it is stopped, started from `executable`; stopped and reaped when
// the object goes.
class RunningProgram {
public:
    explicit RunningProgram(const QString& executable) {
        m_process.setProgram(executable);
        // With this argument the copied sleep waits 600 seconds, far longer than any test, so the
        // process ends only when the destructor kills it.
        m_process.setArguments({QStringLiteral("600")});
        m_process.start();
    }
    ~RunningProgram() {
        // waitForFinished reaps the killed child, so no zombie outlives the object.
        m_process.kill();
        m_process.waitForFinished();
    }
    // Once started, the process runs the executable: its start is reported only after the
    // program was loaded.
    bool started() { return m_process.waitForStarted(); }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

void copyProgram(const QString& from, const QString& to) {
    // QFile::copy does not replace an existing file, so an earlier copy is removed first; owner
    // read, write and execute lets the copy be started.
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    ASSERT_TRUE(QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

TEST(SystemFinalCutApp, RunningListsOnlyProcessesOfTheApplicationsOwnExecutable) {
    // The fixture's executable is a shell script, whose processes run the shell; a real
    // program copied over it runs as itself.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    const QString folder = TestEnv::freshDir("running");
    const QString app = folder + "/Final Cut Pro.app";
    FixtureFiles::writeFinalCutApp(app, "11.0");
    const QString executable = app + "/Contents/MacOS/Final Cut Pro";
    copyProgram(sleep, executable);
    const QString copy = folder + "/Elsewhere/Final Cut Pro";
    FixtureFiles::makeFolder(folder + "/Elsewhere");
    copyProgram(sleep, copy);

    ScopedAppVariable variable(app);
    // Installed but not started yet, so no process is listed.
    EXPECT_TRUE(systemApp()->running().isEmpty()) << "installed, not running";

    RunningProgram first(executable);
    RunningProgram elsewhere(copy);
    RunningProgram second(executable);
    ASSERT_TRUE(first.started() && elsewhere.started() && second.started());
    // Only the two processes of the application's own executable count, and running() must give
    // their ids in ascending order.
    QList<qint64> expected{first.pid(), second.pid()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(systemApp()->running(), expected) << "the copy elsewhere is another program";

    // The same executable reached through a link to the application is the same file.
    FixtureFiles::makeLink(folder + "/Linked.app", app);
    {
        ScopedAppVariable linked(folder + "/Linked.app");
        EXPECT_EQ(systemApp()->running(), expected);
    }

    // Without an executable name, or with one that names nothing, nothing runs.
    const QString unnamed = folder + "/Unnamed.app";
    FixtureFiles::writePlist(unnamed + "/Contents/Info.plist",
                             PlistValue::dict({{"CFBundleIdentifier", "com.apple.FinalCut"}}));
    const QString wrongName = folder + "/Wrong.app";
    FixtureFiles::writePlist(
        wrongName + "/Contents/Info.plist",
        PlistValue::dict({{"CFBundleIdentifier", "com.apple.FinalCut"}, {"CFBundleExecutable", "Missing"}}));
    // Unnamed gets a link at the fixture's executable name that leads to the real executable, yet
    // the test still expects nothing listed: without CFBundleExecutable no name is assumed.
    FixtureFiles::makeLink(unnamed + "/Contents/MacOS/Final Cut Pro", executable);
    for (const QString& other : {unnamed, wrongName}) {
        ScopedAppVariable without(other);
        EXPECT_TRUE(systemApp()->running().isEmpty()) << other.toStdString();
    }
}

TEST(SystemFinalCutApp, NothingRunsWithoutAnApplicationFolder) {
    if (usualPlaceTaken())
        GTEST_SKIP() << "this machine has an application at the usual place";
    // One unset variable and one naming a folder that does not exist; the skip above keeps the
    // usual place out of play.
    for (const std::optional<QString>& value :
         {std::optional<QString>(), std::optional<QString>(TestEnv::root() + "/Missing.app")}) {
        ScopedAppVariable variable(value);
        EXPECT_TRUE(systemApp()->running().isEmpty());
    }
}

namespace {

// Whether `pid` still runs (an ended child that was not reaped yet counts as ended).
bool alive(qint64 pid) {
    // Each process has a stat file under /proc; an open that fails means no such process.
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    // The command name sits in parentheses and may itself hold spaces or ')', so the last ')' is
    // searched; the state letter follows it after one space. For "1234 (sleep) S ...", close is 11
    // and the letter at 13 is 'S'.
    const qsizetype close = line.lastIndexOf(')');
    // Z (zombie) and X (dead) count as ended, so a killed child not reaped yet reads as gone.
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

} // namespace

TEST(SystemFinalCutApp, SignalsOnlyProcessesThatStillRunTheApplication) {
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    const QString folder = TestEnv::freshDir("signals");
    const QString app = folder + "/Final Cut Pro.app";
    FixtureFiles::writeFinalCutApp(app, "11.0");
    const QString executable = app + "/Contents/MacOS/Final Cut Pro";
    copyProgram(sleep, executable);
    FixtureFiles::makeFolder(folder + "/Elsewhere");
    const QString copy = folder + "/Elsewhere/Final Cut Pro";
    copyProgram(sleep, copy);
    ScopedAppVariable variable(app);

    RunningProgram quits(executable);
    RunningProgram forced(executable);
    RunningProgram other(copy);
    ASSERT_TRUE(quits.started() && forced.started() && other.started());

    // Another program under a process id that was asked about: never signalled.
    EXPECT_FALSE(systemApp()->terminate(other.pid()));
    EXPECT_FALSE(systemApp()->forceTerminate(other.pid()));
    EXPECT_TRUE(alive(other.pid()));

    // quits is ended through terminate, forced through forceTerminate; their RunningProgram
    // objects still hold them, so both stay unreaped zombies, which alive counts as ended.
    EXPECT_TRUE(systemApp()->terminate(quits.pid()));
    EXPECT_TRUE(systemApp()->forceTerminate(forced.pid()));
    ASSERT_TRUE(test::waitUntil([&] { return !alive(quits.pid()) && !alive(forced.pid()); }));
    EXPECT_TRUE(alive(other.pid()));
    // Ended but not reaped yet: no longer an instance, and nothing to signal.
    EXPECT_TRUE(systemApp()->running().isEmpty());
    EXPECT_FALSE(systemApp()->terminate(quits.pid()));

    // 0 and -1 are not the id of any one process, and 1 << 40 lies far beyond Linux's largest
    // process id; each must give false.
    for (const qint64 nonsense : {qint64(0), qint64(-1), qint64(1) << 40})
        EXPECT_FALSE(systemApp()->forceTerminate(nonsense)) << nonsense;
}

TEST(SystemFinalCutApp, OpenStartsTheExecutableOrSaysWhyNot) {
    const QString folder = TestEnv::freshDir("open");
    const QString unnamed = folder + "/Unnamed.app";
    FixtureFiles::writePlist(unnamed + "/Contents/Info.plist",
                             PlistValue::dict({{"CFBundleIdentifier", "com.apple.FinalCut"}}));
    const QString missing = folder + "/Missing.app";
    FixtureFiles::writePlist(
        missing + "/Contents/Info.plist",
        PlistValue::dict({{"CFBundleIdentifier", "com.apple.FinalCut"}, {"CFBundleExecutable", "Missing"}}));
    const QString noList = folder + "/NoList.app";
    FixtureFiles::makeFolder(noList + "/Contents/MacOS");

    // One context outlives the whole loop, so every answer here can reach its callback.
    QObject context;
    // No executable name, an executable that is missing, no information list at all, and no
    // folder: each must fail to open.
    for (const QString& app : QStringList{unnamed, missing, noList, folder + "/Nowhere.app"}) {
        ScopedAppVariable variable(app);
        // The outer optional stays empty until the callback runs; the inner one holds the error,
        // empty when opening worked.
        std::optional<std::optional<QString>> outcome;
        systemApp()->open(folder + "/A.fcpbundle", &context,
                          [&](const std::optional<QString>& error) { outcome = error; });
        ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); })) << app.toStdString();
        ASSERT_TRUE(outcome->has_value()) << app.toStdString();
        EXPECT_FALSE((*outcome)->isEmpty()) << app.toStdString();
        // A failed open leaves no instance behind.
        EXPECT_TRUE(systemApp()->running().isEmpty());
    }

    // The answer of a request whose context went first never comes.
    const QString app = folder + "/Final Cut Pro.app";
    FixtureFiles::writeFinalCutApp(app, "11.0");
    ScopedAppVariable variable(app);
    bool late = false;
    {
        // gone is destroyed when this block ends, before the event loop can deliver the open's
        // answer.
        QObject gone;
        systemApp()->open(folder + "/A.fcpbundle", &gone,
                          [&](const std::optional<QString>&) { late = true; });
    }
    bool answered = false;
    // Waiting on this second request and then draining the queue gives any answer of the abandoned
    // open time to arrive before late is checked.
    systemApp()->answers(1, std::chrono::seconds(20), &context, [&](bool yes) { answered = yes; });
    ASSERT_TRUE(test::waitUntil([&] { return answered; })) << "nothing can ask here: it counts as answering";
    test::drain();
    EXPECT_FALSE(late);
}
