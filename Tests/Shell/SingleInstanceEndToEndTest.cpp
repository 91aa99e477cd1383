// Starts the built program more than once on one data folder, offscreen: the catalogue has one
// windowed process, later starts hand their arguments to it or say why they cannot, and what
// either start scans ends up in the catalogue or is refused out loud.

#include "Catalogue/Records/RecordJson.h"
#include "Catalogue/Records/ScanOptions.h"
#include "Shell/SingleInstance.h"
#include "Support/AtomicFile.h"
#include "Tests/Fakes/FileGates.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/ProgramRun.h"
#include "Tests/Harness/Scopes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <list>
#include <memory>
#include <source_location>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace pellimor;
using fixtures::LibraryBuilder;

namespace {

const QString kHanded =
    QStringLiteral("Tovlin is already running for this catalogue; the scan was handed to it.");
const QString kBusy = QStringLiteral(
    "Tovlin is already running for this catalogue and a scan is under way there, so nothing was "
    "started; run the command again when that scan has finished.");

// What one start printed and how it ended.
struct Ended {
    int exitCode = -1; // -2: crashed
    QString out;
    QString errors;
};

std::string describe(const Ended& run) {
    return QString("exit " + QString::number(run.exitCode) + "\nstdout:\n" + run.out + "\nstderr:\n" +
                   run.errors)
        .toStdString();
}

class SingleInstanceEndToEndTest : public ::testing::Test {
protected:
    const test::ProgramEnvironment program{QStringLiteral("single")};
    const QString root = program.root;
    const QString dataDir = program.dataDir;
    const QString films = QDir(root).filePath(QStringLiteral("Films"));
    const QString jobs = QDir(root).filePath(QStringLiteral("Jobs"));
    std::list<QProcess> processes; // every start, ended in TearDown when still running
    QString libraryA, libraryB;

    void SetUp() override {
        QDir().mkpath(dataDir);
        libraryA = LibraryBuilder(QStringLiteral("Wedding")).write(films);
        libraryB = LibraryBuilder(QStringLiteral("Corporate")).write(jobs);
    }

    void TearDown() override {
        for (QProcess& process : processes) {
            if (process.state() == QProcess::NotRunning)
                continue;
            process.terminate();
            if (!process.waitForFinished(30000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }

    QProcessEnvironment environment() const { return program.environment(); }

    QProcess& start(const QStringList& arguments, const QString& workingFolder = {}) {
        return startIn(environment(), arguments, workingFolder);
    }

    // A start in `environment`; with `openFiles`, it may hold no more descriptors than that.
    QProcess& startIn(const QProcessEnvironment& environment, const QStringList& arguments,
                      const QString& workingFolder = {}, int openFiles = 0) {
        QProcess& process = processes.emplace_back();
        process.setProcessEnvironment(environment);
        if (openFiles > 0) {
            process.setProgram(QStringLiteral("/bin/sh"));
            process.setArguments(
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("ulimit -n %1 && exec \"$0\" \"$@\"").arg(openFiles),
                            QStringLiteral(TOVLIN_EXECUTABLE)} +
                arguments);
        } else {
            process.setProgram(QStringLiteral(TOVLIN_EXECUTABLE));
            process.setArguments(arguments);
        }
        if (!workingFolder.isEmpty())
            process.setWorkingDirectory(workingFolder);
        process.start();
        EXPECT_TRUE(process.waitForStarted(30000));
        return process;
    }

    // Waits for a start to end; the limit only ends a hung run.
    static Ended ended(QProcess& process) {
        Ended run;
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(120000)) {
            ADD_FAILURE() << "tovlin did not end: " << process.arguments().join(' ').toStdString();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    Ended run(const QStringList& arguments, const QString& workingFolder = {}) {
        return ended(start(arguments, workingFolder));
    }

    // Waits until `done` holds; false when it never did, or `running` ended meanwhile.
    static bool waitFor(const std::function<bool()>& done, QProcess* running = nullptr,
                        std::source_location where = std::source_location::current()) {
        return test::waitForProgram(done, running, "what the test waits for", where);
    }

    QString dataFile(const QString& name) const { return QDir(dataDir).filePath(name); }

    // The paths of "catalog.json"'s libraries or roots; nothing while it is not there.
    QStringList catalogued(const QString& key) const {
        QFile file(dataFile(QStringLiteral("catalog.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList paths;
        for (const QJsonValue& record : QJsonDocument::fromJson(file.readAll()).object().value(key).toArray())
            paths.append(record.toObject().value(QStringLiteral("path")).toString());
        paths.sort();
        return paths;
    }
    QStringList libraries() const { return catalogued(QStringLiteral("libraries")); }
    QStringList roots() const { return catalogued(QStringLiteral("roots")); }

    // The running holder's scan has ended with these libraries saved.
    bool scanned(const QStringList& expected) const {
        QStringList sorted = expected;
        sorted.sort();
        return libraries() == sorted && !QFile::exists(dataFile(QStringLiteral("scanjob.json")));
    }

    // The lock file names a process: the holder has it.
    bool locked() const { return QFileInfo(dataFile(QStringLiteral("catalog.lock"))).size() > 0; }

    // A lock file left in the data folder with these bytes, last written `age` ago.
    void leaveLock(const QByteArray& bytes, std::chrono::seconds age) const {
        QDir().mkpath(dataDir);
        QFile lock(dataFile(QStringLiteral("catalog.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(lock.write(bytes), bytes.size());
        ASSERT_TRUE(lock.flush());
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age.count()),
                                     QFileDevice::FileModificationTime));
    }
    QByteArray lockBytes() const {
        QFile lock(dataFile(QStringLiteral("catalog.lock")));
        return lock.open(QIODevice::ReadOnly) ? lock.readAll() : QByteArray();
    }

    // Where the holder listens, in this fixture's runtime folder.
    QString socket() const {
        test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", QDir(root).filePath(QStringLiteral("run")));
        const Result<QString> path = SingleInstance::socketPath(dataDir);
        EXPECT_TRUE(path.ok());
        return path.ok() ? *path : QString();
    }

    // The line the holder answers `line` with, sent by a client that is no start of Tovlin.
    QByteArray answerTo(const QByteArray& line) const {
        QLocalSocket client;
        client.connectToServer(socket());
        if (!client.waitForConnected(30000))
            return "(not connected)";
        client.write(line + '\n');
        const QDeadlineTimer deadline(90000);
        while (!client.canReadLine() && client.state() == QLocalSocket::ConnectedState &&
               !deadline.hasExpired())
            client.waitForReadyRead(100);
        return client.canReadLine() ? client.readLine().trimmed() : QByteArray("(closed)");
    }
};

} // namespace

// The fault this guards: two starts each loaded, scanned and saved the catalogue, and the one
// that saved last dropped what the other had found.
TEST_F(SingleInstanceEndToEndTest, twoStartsOnOneCatalogueLoseNothing) {
    struct Case {
        const char* what;
        bool together;
    };
    for (const Case& c : {Case{"one after the other", false}, Case{"together", true}}) {
        SCOPED_TRACE(c.what);
        QDir(dataDir).removeRecursively();
        QProcess& first = start({QStringLiteral("--scan"), films});
        if (!c.together) {
            ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &first)) << describe(ended(first));
        }
        // Relative, from its own working folder.
        QProcess& second = start({QStringLiteral("--scan"), QStringLiteral("Jobs")}, root);
        QProcess* holder = &first;
        QProcess* later = &second;
        QString laterLibrary = libraryB;
        QString laterRoot = jobs;
        if (c.together) {
            // Either may win the lock; the other hands over.
            ASSERT_TRUE(waitFor([&] {
                return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning;
            }));
            if (first.state() == QProcess::NotRunning) {
                std::swap(holder, later);
                laterLibrary = libraryA;
                laterRoot = films;
            }
        }
        Ended handed = ended(*later);
        // Refused while the holder scans: nothing of it reached the catalogue, and asking again
        // once that scan is over is what the refusal advises.
        while (handed.exitCode == 1 && handed.errors.trimmed() == kBusy) {
            EXPECT_TRUE(handed.out.isEmpty()) << describe(handed);
            EXPECT_FALSE(roots().contains(laterRoot));
            ASSERT_TRUE(
                waitFor([&] { return !QFile::exists(dataFile(QStringLiteral("scanjob.json"))); }, holder));
            // Only spaces out the tries; the refusal is what is checked.
            QThread::msleep(100);
            handed = run(later->arguments(), later->workingDirectory());
        }
        EXPECT_EQ(handed.exitCode, 0) << describe(handed);
        EXPECT_EQ(handed.out, kHanded + u'\n') << describe(handed);
        EXPECT_TRUE(handed.errors.isEmpty()) << describe(handed);

        // Both scans' libraries and watched folders, saved by the one process.
        ASSERT_TRUE(waitFor(
            [&] {
                return scanned({libraryA, libraryB});
            },
            holder))
            << describe({0, libraries().join(' '), roots().join(' ')});
        EXPECT_EQ(roots(), (QStringList{films, jobs}));
        EXPECT_EQ(holder->state(), QProcess::Running);

        holder->terminate();
        ASSERT_TRUE(holder->waitForFinished(30000));
    }
}

TEST_F(SingleInstanceEndToEndTest, aScanAskedForWhileOneRunsIsRefusedOutLoud) {
    // The holder's scan cannot end before its read of the library gets past the database,
    // which waits until the test lets it through.
    const QString database = QDir(libraryA).filePath(QStringLiteral("CurrentVersion.flexolibrary"));
    test::HeldOpen gate(database);
    QProcess& holder = start({QStringLiteral("--scan"), films});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dataFile(QStringLiteral("scanjob.json"))); }, &holder));

    const Ended refused = run({QStringLiteral("--scan"), jobs});
    EXPECT_EQ(refused.exitCode, 1) << describe(refused);
    EXPECT_TRUE(refused.out.isEmpty()) << describe(refused);
    EXPECT_EQ(refused.errors, kBusy + u'\n') << describe(refused);
    // It was still in that scan, at the database.
    ASSERT_TRUE(gate.waitForReader());

    ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &holder));
    EXPECT_EQ(roots(), QStringList{films});
}

TEST_F(SingleInstanceEndToEndTest, resumeIsHandedOverAndNoArgumentsBringTheWindowForward) {
    // A scan paused in an earlier run, over an empty catalogue: the holder starts idle.
    const Result<QByteArray> job =
        RecordJson::encodeRecordBytes(ScanOptions{}.freshJob({films}, true, QDateTime::currentDateTimeUtc()),
                                      RecordJson::DateForm::Since2001);
    ASSERT_TRUE(job.ok());
    ASSERT_TRUE(AtomicFile::write(dataFile(QStringLiteral("scanjob.json")), *job));
    QProcess& holder = start({});
    ASSERT_TRUE(waitFor([&] { return locked(); }, &holder));

    struct Case {
        QStringList arguments;
        int status;
        QString out;
        QString errors;
    };
    const QList<Case> cases = {
        {{}, 0, "Tovlin is already running for this catalogue; its window was brought forward.\n", {}},
        {{QStringLiteral("--resume")},
         0,
         "Tovlin is already running for this catalogue; it resumed the paused scan.\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Ended handed = run(c.arguments);
        EXPECT_EQ(handed.exitCode, c.status) << describe(handed);
        EXPECT_EQ(handed.out, c.out) << describe(handed);
        EXPECT_EQ(handed.errors, c.errors) << describe(handed);
    }
    ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &holder));

    // Nothing paused any more.
    const Ended again = run({QStringLiteral("--resume")});
    EXPECT_EQ(again.exitCode, 1) << describe(again);
    EXPECT_TRUE(again.out.isEmpty()) << describe(again);
    EXPECT_EQ(again.errors,
              QStringLiteral(
                  "Tovlin is already running for this catalogue, and it has no paused scan to resume.\n"))
        << describe(again);
    EXPECT_EQ(holder.state(), QProcess::Running);
}

TEST_F(SingleInstanceEndToEndTest, aKilledHoldersLockAndSocketAreTakenOver) {
    QProcess& killed = start({});
    ASSERT_TRUE(waitFor([&] { return locked(); }, &killed));
    // Answering: its socket is up.
    const Ended shown = run({});
    ASSERT_EQ(shown.exitCode, 0) << describe(shown);
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_TRUE(locked()) << "a killed process leaves its lock file";

    QProcess& holder = start({QStringLiteral("--scan"), films});
    ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &holder));
    EXPECT_EQ(holder.state(), QProcess::Running);
    // The new holder answers where the killed one listened.
    const Ended handed = run({QStringLiteral("--scan"), jobs});
    EXPECT_EQ(handed.exitCode, 0) << describe(handed);
    EXPECT_EQ(handed.out, kHanded + u'\n') << describe(handed);
    ASSERT_TRUE(waitFor([&] { return scanned({libraryA, libraryB}); }, &holder));
}

TEST_F(SingleInstanceEndToEndTest, aHolderThatDoesNotAnswerIsNamedAndNothingChanges) {
    // A catalogue of this folder's, and a lock held by a living process that listens nowhere:
    // this test.
    const QByteArray stored = R"({"libraries":[],"roots":[{"path":"/Volumes/Media/Old"}],"driveRoles":{}})";
    ASSERT_TRUE(AtomicFile::write(dataFile(QStringLiteral("catalog.json")), stored));
    QLockFile held(dataFile(QStringLiteral("catalog.lock")));
    ASSERT_TRUE(held.tryLock(0));
    const QStringList before = QDir(dataDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const Ended refused = run({QStringLiteral("--scan"), films});
    EXPECT_EQ(refused.exitCode, 1) << describe(refused);
    EXPECT_TRUE(refused.out.isEmpty()) << describe(refused);
    EXPECT_EQ(
        refused.errors,
        QStringLiteral("The catalogue in “%1” is in use by process %2, which did not answer; nothing was "
                       "changed. Its lock is “%3”.\n")
            .arg(dataDir)
            .arg(QCoreApplication::applicationPid())
            .arg(dataFile(QStringLiteral("catalog.lock"))))
        << describe(refused);
    QFile catalog(dataFile(QStringLiteral("catalog.json")));
    ASSERT_TRUE(catalog.open(QIODevice::ReadOnly));
    EXPECT_EQ(catalog.readAll(), stored);
    EXPECT_EQ(QDir(dataDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // The switches never open the catalogue, and run as ever beside its holder.
    const Ended discovered = run({QStringLiteral("--discover"), films});
    EXPECT_EQ(discovered.exitCode, 0) << describe(discovered);
    EXPECT_TRUE(discovered.out.contains(QStringLiteral("\nfound 1\n"))) << describe(discovered);
}

// The fault this guards: a lock that names no process (empty, or not a lock's text at all), as
// a data folder restored from a backup can hold, kept every start out for good.
TEST_F(SingleInstanceEndToEndTest, aLockThatNamesNoProcessIsTakenOver) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QList<Case> cases = {
        {"empty", QByteArray()},
        {"not a lock's text", QByteArray("\xff\xfe\x00 garbage\n", 11)},
        {"process 0", "0\ntovlin\n" + QSysInfo::machineHostName().toUtf8() + '\n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dataDir).removeRecursively();
        leaveLock(c.bytes, std::chrono::hours(24 * 30));
        QProcess& holder = start({QStringLiteral("--scan"), films});
        ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &holder)) << describe(ended(holder));
        const QByteArray holderLine = QByteArray::number(holder.processId()) + '\n';
        EXPECT_TRUE(lockBytes().startsWith(holderLine)) << lockBytes().toStdString();
        holder.terminate();
        ASSERT_TRUE(holder.waitForFinished(30000));
    }
}

TEST_F(SingleInstanceEndToEndTest, aLockWrittenOnAnotherComputerIsNamedWithItsAgeAndFile) {
    const QByteArray foreign = "4242\ntovlin\nold-laptop\n00000000000000000000000000000001\n"
                               "00000000-0000-0000-0000-000000000001\n";
    leaveLock(foreign, std::chrono::hours(24 * 30 + 1));
    // Without a display there is no one to ask whether to open it here anyway.
    QProcessEnvironment noDisplay = environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(name));

    const Ended refused = ended(startIn(noDisplay, {QStringLiteral("--scan"), films}));
    EXPECT_EQ(refused.exitCode, 1) << describe(refused);
    EXPECT_TRUE(refused.out.isEmpty()) << describe(refused);
    EXPECT_EQ(refused.errors,
              QStringLiteral("The catalogue in “%1” was locked 30 days ago by process 4242 on “old-laptop”; "
                             "nothing was changed. If Tovlin no longer runs there, remove “%2” and start "
                             "again.\n")
                  .arg(dataDir, dataFile(QStringLiteral("catalog.lock"))))
        << describe(refused);
    EXPECT_EQ(lockBytes(), foreign);
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("catalog.json"))));
}

// The fault this guards: a holder ended by a signal left its lock behind, and the next start
// on a moved or restored data folder found it in the way.
TEST_F(SingleInstanceEndToEndTest, aHolderEndedByASignalRemovesItsLock) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess& holder = start({});
        ASSERT_TRUE(waitFor([&] { return locked(); }, &holder));
        // It answers, so its window is up.
        const Ended shown = run({});
        ASSERT_EQ(shown.exitCode, 0) << describe(shown);

        ASSERT_EQ(::kill(pid_t(holder.processId()), signal), 0);
        ASSERT_TRUE(holder.waitForFinished(60000));
        EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("catalog.lock"))));
    }
}

// The fault this guards: idle connections were never closed, so a local process that opened
// enough of them made the holder run out of descriptors, and its server closed for good.
TEST_F(SingleInstanceEndToEndTest, idleConnectionsByTheHundredLeaveTheHandOverWorking) {
    constexpr int kIdle = 1000;
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < rlim_t(kIdle + 200)) {
        files.rlim_cur = std::min(files.rlim_max, rlim_t(kIdle + 200));
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
        if (files.rlim_cur < rlim_t(kIdle + 200))
            GTEST_SKIP() << "this process may not open " << kIdle << " connections";
    }
    QProcess& holder = startIn(environment(), {}, {}, 256);
    ASSERT_TRUE(waitFor([&] { return locked(); }, &holder));
    const Ended shown = run({});
    ASSERT_EQ(shown.exitCode, 0) << describe(shown);

    // Half of them say nothing at all, half stop in the middle of a request.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < kIdle; ++i) {
        auto& client = idle.emplace_back(std::make_unique<QLocalSocket>());
        client->connectToServer(socket());
        if (i % 2 == 1)
            client->write(R"({"arguments":["tovlin","--scan")");
    }
    ASSERT_TRUE(waitFor([&] {
        return std::none_of(idle.begin(), idle.end(), [](const std::unique_ptr<QLocalSocket>& client) {
            return client->state() == QLocalSocket::ConnectingState;
        });
    }));

    const Ended handed = run({QStringLiteral("--scan"), jobs});
    EXPECT_EQ(handed.exitCode, 0) << describe(handed);
    EXPECT_EQ(handed.out, kHanded + u'\n') << describe(handed);
    ASSERT_TRUE(waitFor([&] { return scanned({libraryB}); }, &holder));
}

// The fault this guards: a path with a NUL was scanned cut short and stored whole.
TEST_F(SingleInstanceEndToEndTest, aHandedOverArgumentThatCannotBeAPathIsRefusedAndNothingIsStored) {
    QProcess& holder = start({});
    ASSERT_TRUE(waitFor([&] { return locked(); }, &holder));
    const Ended shown = run({});
    ASSERT_EQ(shown.exitCode, 0) << describe(shown);

    const QString nul = QString(QChar(0));
    struct Case {
        const char* what;
        QStringList arguments;
        QString workingFolder;
    };
    const QList<Case> cases = {
        {"a NUL in a path", {"tovlin", "--scan", films + nul + "x"}, root},
        {"a NUL in the working folder", {"tovlin", "--scan", "Films"}, root + nul + "x"},
        {"an empty path", {"tovlin", "--scan", jobs, ""}, root},
        {"a relative path from a relative folder", {"tovlin", "--scan", "Films"}, "work"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject request;
        request.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(c.arguments));
        request.insert(QStringLiteral("workingFolder"), c.workingFolder);
        EXPECT_EQ(answerTo(QJsonDocument(request).toJson(QJsonDocument::Compact)), "not-a-path");
    }

    // Only what was asked for properly is scanned and watched.
    const Ended handed = run({QStringLiteral("--scan"), films});
    EXPECT_EQ(handed.exitCode, 0) << describe(handed);
    ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &holder));
    EXPECT_EQ(roots(), QStringList{films});
}

// The fault this guards: with no runtime folder, another user who made "tovlin-<our user id>"
// in the temporary folder first turned the hand-over off for good.
TEST_F(SingleInstanceEndToEndTest, anotherUsersFolderInTheTemporaryFolderLeavesTheHandOverWorking) {
    const QString temporary = QDir(root).filePath(QStringLiteral("tmp"));
    const QString taken = QDir(temporary).filePath(QStringLiteral("tovlin-%1").arg(::geteuid()));
    ASSERT_TRUE(QDir().mkpath(taken));
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0777), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
    }
    QProcessEnvironment withoutRuntime = environment();
    withoutRuntime.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    withoutRuntime.insert(QStringLiteral("TMPDIR"), temporary);
    withoutRuntime.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(root).filePath(QStringLiteral("cache")));

    QProcess& holder = startIn(withoutRuntime, {QStringLiteral("--scan"), films});
    ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &holder));
    const Ended handed = ended(startIn(withoutRuntime, {QStringLiteral("--scan"), jobs}));
    EXPECT_EQ(handed.exitCode, 0) << describe(handed);
    EXPECT_EQ(handed.out, kHanded + u'\n') << describe(handed);
    ASSERT_TRUE(waitFor([&] { return scanned({libraryA, libraryB}); }, &holder));
    EXPECT_TRUE(QDir(taken).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// The fault this guards: a scan handed over while "Refresh the scan?" was open closed the
// question unanswered and ran at once.
TEST_F(SingleInstanceEndToEndTest, aHandOverWaitsForTheAnswerToAnOpenQuestion) {
    // A filled catalogue: the next start without arguments asks "Refresh the scan?", and no
    // one answers it here.
    QProcess& first = start({QStringLiteral("--scan"), films});
    ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &first));
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(30000));
    QProcess& holder = start({});
    ASSERT_TRUE(waitFor([&] { return locked(); }, &holder));

    QProcess& later = start({QStringLiteral("--scan"), jobs});
    QString told;
    ASSERT_TRUE(waitFor(
        [&] {
            told += QString::fromUtf8(later.readAllStandardError());
            return told.contains(QStringLiteral("Tovlin is already running for this catalogue and waits for "
                                                "an answer to a question in its window"));
        },
        &later))
        << describe(ended(later)) << told.toStdString();
    // Told so once the holder had put the request aside, which it carries out only after the
    // answer.
    EXPECT_EQ(later.state(), QProcess::Running);
    EXPECT_EQ(roots(), QStringList{films});
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("scanjob.json"))));
    EXPECT_EQ(holder.state(), QProcess::Running);
}

// The fault this guards: "--scan" and "--resume" were taken for a self-test's switches, so
// their whole windowed session wrote nothing to the error log.
TEST_F(SingleInstanceEndToEndTest, aWindowStartedWithScanOrResumeKeepsItsErrorLog) {
    for (const char* argument : {"--scan", "--resume"}) {
        SCOPED_TRACE(argument);
        QDir(dataDir).removeRecursively();
        QStringList arguments{QString::fromLatin1(argument)};
        if (arguments.front() == u"--scan") {
            arguments.append(films);
        } else {
            const Result<QByteArray> job = RecordJson::encodeRecordBytes(
                ScanOptions{}.freshJob({films}, true, QDateTime::currentDateTimeUtc()),
                RecordJson::DateForm::Since2001);
            ASSERT_TRUE(job.ok());
            QDir().mkpath(dataDir);
            ASSERT_TRUE(AtomicFile::write(dataFile(QStringLiteral("scanjob.json")), *job));
        }
        QProcess& holder = start(arguments);
        ASSERT_TRUE(waitFor([&] { return scanned({libraryA}); }, &holder));

        QFile log(dataFile(QStringLiteral("error-log.txt")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no error log";
        EXPECT_TRUE(log.readAll().contains(" INFO start: Tovlin"));
        holder.terminate();
        ASSERT_TRUE(holder.waitForFinished(30000));
    }
}
