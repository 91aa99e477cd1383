// The single-instance rules in-process: where the socket lives and what it is called, the lock
// taken, taken over from a dead holder or found held, and a request handed to a listening
// holder and answered.

#include "Shell/SingleInstance.h"

#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMetaObject>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace pellimor;
using namespace pellimor::SingleInstance;
using test::ScopedEnvironment;
using test::TestEnv;

namespace {

mode_t modeOf(const QString& path) {
    struct stat facts {};
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0 ? facts.st_mode : 0;
}

bool makeFolder(const QString& path, mode_t mode) {
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Short waits: these holders either answer at once or never.
const Timing kQuick{500, 10000, 20, 60000};

// A file at `path` with these bytes, last written `age` ago.
void leave(const QString& path, const QByteArray& bytes, std::chrono::seconds age) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age.count()),
                                 QFileDevice::FileModificationTime));
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList lockLines(const QString& dataFolder) {
    return QString::fromUtf8(bytesOf(lockFilePath(dataFolder))).split(u'\n');
}

// A runtime folder of this test's, private, in the environment for the object's lifetime.
struct PrivateRuntime {
    explicit PrivateRuntime(const QString& root)
        : folder(QDir(root).filePath(QStringLiteral("run"))), made(makeFolder(folder, 0700)),
          environment("XDG_RUNTIME_DIR", folder) {}
    const QString folder;
    const bool made;
    ScopedEnvironment environment;
};

// A holder listening on its own thread's event loop, answering every request with `outcome`
// and keeping the last request it was handed.
class ListeningHolder {
public:
    ListeningHolder(const QString& socketPath, Outcome outcome, Server::Limits limits = {}) {
        std::promise<bool> listening;
        std::future<bool> listened = listening.get_future();
        m_thread.reset(QThread::create([this, socketPath, outcome, limits, &listening] {
            Server server(
                [this, outcome](const Request& request, const Server::Answer& answer) {
                    {
                        const std::lock_guard lock(m_mutex);
                        m_request = request;
                    }
                    answer(outcome);
                },
                limits);
            QEventLoop loop;
            m_loop = &loop;
            listening.set_value(server.listen(socketPath).ok());
            loop.exec();
        }));
        m_thread->start();
        m_listening = listened.get();
    }
    ~ListeningHolder() {
        if (m_loop)
            QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
        m_thread->wait();
    }

    bool listening() const { return m_listening; }
    std::optional<Request> request() {
        const std::lock_guard lock(m_mutex);
        return m_request;
    }

private:
    std::unique_ptr<QThread> m_thread;
    QEventLoop* m_loop = nullptr;
    bool m_listening = false;
    std::mutex m_mutex;
    std::optional<Request> m_request;
};

// A catalogue in `root` held by a listening holder, as a running window holds its own: a private
// runtime folder, the data folder, its lock taken and a server at the socket's place.
struct HeldCatalogue {
    HeldCatalogue(const QString& root, Server::Limits limits)
        : runtime(root), data(QDir(root).filePath(QStringLiteral("data"))), lock(lockFilePath(data)) {
        const Result<QString> path =
            QDir().mkpath(data) ? socketPath(data) : Result<QString>(Failure{QString()});
        if (!runtime.made || !path.ok() || !lock.tryLock(0))
            return;
        socket = *path;
        holder = std::make_unique<ListeningHolder>(socket, Outcome::broughtForward, limits);
    }
    bool ready() const { return holder && holder->listening(); }

    const PrivateRuntime runtime;
    const QString data;
    QLockFile lock;
    QString socket;
    std::unique_ptr<ListeningHolder> holder;
};

} // namespace

// The fault this guards: with no runtime folder the socket's folder had a fixed name in the
// shared temporary folder, and another user who made it first turned the hand-over off.
TEST(SingleInstanceTest, theSocketLivesInAFolderOfThisUsersAlone) {
    const QString root = TestEnv::freshDir(QStringLiteral("runtime"));
    const QString temp = QDir(root).filePath(QStringLiteral("tmp"));
    const QString cache = QDir(root).filePath(QStringLiteral("cache"));
    const QString own = QDir(cache).filePath(QStringLiteral("Pellimor"));
    const QString privateRuntime = QDir(root).filePath(QStringLiteral("private"));
    const QString openRuntime = QDir(root).filePath(QStringLiteral("open"));
    ASSERT_TRUE(makeFolder(temp, 01777));
    ASSERT_TRUE(makeFolder(privateRuntime, 0700));
    ASSERT_TRUE(makeFolder(openRuntime, 0755));
    ScopedEnvironment tmpdir("TMPDIR", temp);
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache);

    struct Case {
        const char* what;
        std::optional<QString> runtime;  // XDG_RUNTIME_DIR
        std::function<void()> prepare;   // what stands in the cache and temporary folders
        std::optional<QString> expected; // nothing: refused
    };
    const auto clear = [&] {
        QFile::remove(own);
        QDir(own).removeRecursively();
    };
    const QList<Case> cases = {
        {"the runtime folder", privateRuntime, clear, privateRuntime},
        {"no runtime folder: the program's own in the cache folder, made private", std::nullopt, clear, own},
        {"a runtime folder open to others", openRuntime, clear, own},
        {"a relative runtime folder", QStringLiteral("private"), clear, own},
        {"its own folder opened to others: closed again", std::nullopt,
         [&] {
             clear();
             makeFolder(own, 0777);
         },
         own},
        {"someone else's folder in the temporary folder, by the name one would expect", std::nullopt,
         [&] {
             clear();
             const QString taken = QDir(temp).filePath(QStringLiteral("tovlin-%1").arg(::geteuid()));
             makeFolder(taken, 0777);
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
             }
         },
         own},
        {"a link in its own folder's place", std::nullopt,
         [&] {
             clear();
             QFile::link(privateRuntime, own);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        c.prepare();
        const Result<QString> folder = runtimeFolder();
        if (!c.expected) {
            ASSERT_FALSE(folder.ok()) << folder->toStdString();
            EXPECT_TRUE(folder.error().contains(own)) << folder.error().toStdString();
            continue;
        }
        ASSERT_TRUE(folder.ok()) << folder.error().toStdString();
        EXPECT_EQ(*folder, *c.expected);
        EXPECT_EQ(modeOf(*folder) & 0777, 0700u);
        const Result<QString> socket = socketPath(QStringLiteral("/data"));
        ASSERT_TRUE(socket.ok());
        EXPECT_EQ(QFileInfo(*socket).path(), *c.expected);
    }
}

TEST(SingleInstanceTest, oneDataFolderGivesOneSocketNameHoweverItIsSpelled) {
    const QString root = TestEnv::freshDir(QStringLiteral("names"));
    const QString data = QDir(root).filePath(QStringLiteral("data"));
    const QString other = QDir(root).filePath(QStringLiteral("other"));
    const QString linked = QDir(root).filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::link(data, linked));

    const QString name = socketName(data);
    EXPECT_TRUE(name.startsWith(QStringLiteral("tovlin-"))) << name.toStdString();
    EXPECT_EQ(name.size(), 7 + 24);
    for (const QString& spelling : QStringList{data + "/", other + "/../data", linked})
        EXPECT_EQ(socketName(spelling), name) << spelling.toStdString();
    EXPECT_NE(socketName(other), name);
    // A folder not made yet: by its path.
    const QString missing = QDir(root).filePath(QStringLiteral("missing"));
    EXPECT_EQ(socketName(missing + "/"), socketName(missing));
    EXPECT_NE(socketName(missing), name);
}

TEST(SingleInstanceTest, theLockIsTakenTakenOverFromTheDeadAndFoundHeldByTheLiving) {
    const QString root = TestEnv::freshDir(QStringLiteral("lock"));
    const QString runtime = QDir(root).filePath(QStringLiteral("run"));
    ASSERT_TRUE(makeFolder(runtime, 0700));
    ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime);
    const Request request{{QStringLiteral("tovlin"), QStringLiteral("--scan"), QStringLiteral("/films")},
                          QStringLiteral("/work")};

    // A free folder, made on the way.
    const QString data = QDir(root).filePath(QStringLiteral("data"));
    {
        Claim first = claim(data, request, kQuick);
        ASSERT_EQ(first.kind, Claim::Kind::holder);
        EXPECT_FALSE(ending(first, data).has_value());
        qint64 pid = 0;
        QString host, application;
        ASSERT_TRUE(first.lock->getLockInfo(&pid, &host, &application));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
        // Where it is to listen, also written into its lock for later starts.
        EXPECT_EQ(first.socketPath, socketPath(data).value());
        EXPECT_EQ(lockLines(data).value(5), first.socketPath);
    }
    EXPECT_FALSE(QFile::exists(lockFilePath(data))) << "released with the claim";

    // A lock file a process that has died left behind: this lock file's own form, naming it.
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QByteArray form;
    {
        QLockFile sample(QDir(root).filePath(QStringLiteral("sample.lock")));
        ASSERT_TRUE(sample.tryLock(0));
        QFile file(QDir(root).filePath(QStringLiteral("sample.lock")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        form = file.readAll();
    }
    form = QByteArray::number(deadPid) + form.mid(form.indexOf('\n'));
    {
        QFile stale(lockFilePath(data));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(form);
    }
    {
        Claim takenOver = claim(data, request, kQuick);
        EXPECT_EQ(takenOver.kind, Claim::Kind::holder);
    }

    // Held by a living process that does not listen: it is named, and nothing else happens.
    QLockFile held(lockFilePath(data));
    ASSERT_TRUE(held.tryLock(0));
    const Claim refused = claim(data, request, kQuick);
    ASSERT_EQ(refused.kind, Claim::Kind::unreachable);
    EXPECT_EQ(refused.holderPid, QCoreApplication::applicationPid());
    EXPECT_TRUE(refused.holderHost.isEmpty());
    const std::optional<Ending> end = ending(refused, data);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->status, 1);
    EXPECT_TRUE(end->standardError);
    EXPECT_EQ(end->line,
              QStringLiteral("The catalogue in “%1” is in use by process %2, which did not answer; "
                             "nothing was changed. Its lock is “%3”.")
                  .arg(data)
                  .arg(QCoreApplication::applicationPid())
                  .arg(lockFilePath(data)));
}

TEST(SingleInstanceTest, aRequestIsHandedToTheListeningHolderAndItsAnswerPrinted) {
    const QString root = TestEnv::freshDir(QStringLiteral("hand"));
    const QString runtime = QDir(root).filePath(QStringLiteral("run"));
    ASSERT_TRUE(makeFolder(runtime, 0700));
    ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime);
    const QString data = QDir(root).filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    const Result<QString> socket = socketPath(data);
    ASSERT_TRUE(socket.ok());
    // Something a dead holder left at the socket's place: the new holder listens there instead.
    {
        QFile left(*socket);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }

    QLockFile held(lockFilePath(data));
    ASSERT_TRUE(held.tryLock(0));
    const Request request{{QStringLiteral("tovlin"), QStringLiteral("--scan"), QStringLiteral("Films"),
                           QStringLiteral("“Jobs” 2025")},
                          QStringLiteral("/work/folder")};

    struct Case {
        Outcome outcome;
        int status;
        bool standardError;
        QString line;
    };
    const QList<Case> cases = {
        {Outcome::broughtForward, 0, false,
         "Tovlin is already running for this catalogue; its window was brought forward."},
        {Outcome::scanStarted, 0, false,
         "Tovlin is already running for this catalogue; the scan was handed to it."},
        {Outcome::resumed, 0, false,
         "Tovlin is already running for this catalogue; it resumed the paused scan."},
        {Outcome::resumedInstead, 1, true,
         "Tovlin is already running for this catalogue; it resumed the paused scan, so the folders given "
         "were "
         "not scanned."},
        {Outcome::nothingToResume, 1, true,
         "Tovlin is already running for this catalogue, and it has no paused scan to resume."},
        {Outcome::busy, 1, true,
         "Tovlin is already running for this catalogue and a scan is under way there, so nothing was "
         "started; "
         "run the command again when that scan has finished."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        ListeningHolder holder(*socket, c.outcome);
        ASSERT_TRUE(holder.listening());
        const Claim handed = claim(data, request, kQuick);
        ASSERT_EQ(handed.kind, Claim::Kind::handedOver);
        EXPECT_EQ(handed.outcome, c.outcome);
        EXPECT_EQ(holder.request(), request);
        const std::optional<Ending> end = ending(handed, data);
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->status, c.status);
        EXPECT_EQ(end->standardError, c.standardError);
        EXPECT_EQ(end->line, c.line);
    }
}

TEST(SingleInstanceTest, onlyAWholeRequestIsTaken) {
    const Request request{{QStringLiteral("tovlin"), QStringLiteral("--scan"), QStringLiteral("a\nb")},
                          QStringLiteral("/w")};
    const QByteArray line = request.encoded();
    EXPECT_FALSE(line.contains('\n'));
    EXPECT_EQ(Request::decoded(line), request);
    for (const char* bad : {"", "[]", "{\"arguments\":\"tovlin\",\"workingFolder\":\"/w\"}",
                            "{\"arguments\":[\"tovlin\",3],\"workingFolder\":\"/w\"}",
                            "{\"arguments\":[\"tovlin\"]}", "{\"arguments\":[\"tovlin\"],\"workingFolder\":"})
        EXPECT_EQ(Request::decoded(bad), std::nullopt) << bad;
}

// The fault this guards: a lock that named no process (empty, or not a lock's text) was never
// given up, however old, so a data folder restored with one could never be opened again.
TEST(SingleInstanceTest, aLockThatNamesNoProcessIsLeftOverOnlyWhenNothingHoldsIt) {
    const QString root = TestEnv::freshDir(QStringLiteral("nameless"));
    const PrivateRuntime runtime(root);
    ASSERT_TRUE(runtime.made);
    const QString data = QDir(root).filePath(QStringLiteral("data"));
    const QString lock = lockFilePath(data);
    const Request request{{QStringLiteral("tovlin")}, QStringLiteral("/work")};
    const auto old = [](const QByteArray& bytes) {
        return [bytes](const QString& path) { leave(path, bytes, std::chrono::hours(24 * 30)); };
    };

    struct Case {
        const char* what;
        std::function<void(const QString&)> put; // what stands at the lock's place
        bool held;                               // a living process holds it
        Claim::Kind kind;
    };
    const QList<Case> cases = {
        {"empty", old({}), false, Claim::Kind::holder},
        {"not a lock's text", old(QByteArray("\xff\xfe\x00 garbage\n", 11)), false, Claim::Kind::holder},
        {"naming process 0", old("0\ntovlin\n" + QSysInfo::machineHostName().toUtf8() + '\n'), false,
         Claim::Kind::holder},
        {"empty, held by a living process", old({}), true, Claim::Kind::unreachable},
        {"empty, just made: its holder is about to write its name",
         [](const QString& path) { leave(path, {}, std::chrono::seconds(0)); }, false,
         Claim::Kind::unreachable},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }, false, Claim::Kind::failed},
        {"a named pipe, which the lock file would wait on for good",
         [](const QString& path) { ::mkfifo(QFile::encodeName(path).constData(), 0644); }, false,
         Claim::Kind::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(data).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data));
        c.put(lock);
        const QByteArray before = QFileInfo(lock).isFile() ? bytesOf(lock) : QByteArray();
        const int holding = c.held ? ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC) : -1;
        if (c.held) {
            ASSERT_EQ(::flock(holding, LOCK_EX | LOCK_NB), 0);
        }

        const Claim claimed = claim(data, request, kQuick);
        if (holding >= 0)
            ::close(holding);
        ASSERT_EQ(claimed.kind, c.kind);
        const std::optional<Ending> end = ending(claimed, data);
        switch (c.kind) {
        case Claim::Kind::holder:
            EXPECT_TRUE(lockLines(data).value(0) == QString::number(QCoreApplication::applicationPid()));
            break;
        case Claim::Kind::unreachable:
            ASSERT_TRUE(end.has_value());
            EXPECT_EQ(end->line, QStringLiteral("The catalogue in “%1” is in use by a process, which did not "
                                                "answer; nothing was changed. Its lock is “%2”.")
                                     .arg(data, lock));
            EXPECT_EQ(bytesOf(lock), before);
            break;
        default:
            ASSERT_TRUE(end.has_value());
            EXPECT_EQ(end->line, QStringLiteral("Tovlin can't lock the catalogue in “%1” (“%2” is not a lock "
                                                "file; move it out of the way); nothing was changed.")
                                     .arg(data, lock));
            EXPECT_TRUE(QFileInfo::exists(lock));
            break;
        }
    }
}

// The fault this guards: a lock written on another computer, as a data folder moved to a new
// computer holds, kept every start out for good, and nothing named the file to remove.
TEST(SingleInstanceTest, aLockWrittenOnAnotherComputerIsTakenOverOnlyAsItWasShown) {
    const QString root = TestEnv::freshDir(QStringLiteral("foreign"));
    const PrivateRuntime runtime(root);
    ASSERT_TRUE(runtime.made);
    const QString data = QDir(root).filePath(QStringLiteral("data"));
    const QString lock = lockFilePath(data);
    ASSERT_TRUE(QDir().mkpath(data));
    const Request request{{QStringLiteral("tovlin")}, QStringLiteral("/work")};
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // Known by its computer's identifier, or (written without one) by its computer's name.
    for (const QByteArray& identifier :
         {QByteArray("00000000000000000000000000000001\n00000000-0000-0000-0000-000000000001\n"),
          QByteArray()}) {
        SCOPED_TRACE(identifier.toStdString());
        const QByteArray written = "4242\ntovlin\nold-laptop\n" + identifier;
        leave(lock, written, std::chrono::hours(24 * 30 + 1));
        const Claim shown = claim(data, request, kQuick);
        ASSERT_EQ(shown.kind, Claim::Kind::foreign);
        EXPECT_EQ(shown.holderPid, 4242);
        EXPECT_EQ(shown.holderHost, QStringLiteral("old-laptop"));
        EXPECT_EQ(shown.lockedAt.secsTo(now) / 86400, 30);
        EXPECT_EQ(
            foreignMessage(data, shown, now),
            QStringLiteral("The catalogue in “%1” was locked 30 days ago by process 4242 on “old-laptop”; "
                           "nothing was changed. If Tovlin no longer runs there, remove “%2” and start "
                           "again.")
                .arg(data, lock));
        const ForeignQuestion question = foreignQuestion(data, shown, now);
        EXPECT_EQ(question.title, QStringLiteral("Open the catalogue here anyway?"));
        EXPECT_EQ(
            question.message,
            QStringLiteral("The catalogue in “%1” was locked 30 days ago by Tovlin on another computer, "
                           "“old-laptop” (process 4242). If Tovlin still runs there, both would save the "
                           "catalogue and each would undo what the other found. Open it here only when "
                           "Tovlin no longer runs on “old-laptop”: its lock “%2” is then removed.")
                .arg(data, lock));
        EXPECT_EQ(bytesOf(lock), written);

        // Written again since it was shown: what the user agreed to is not what is there now.
        const QByteArray rewritten = "4343\ntovlin\nold-laptop\n" + identifier;
        leave(lock, rewritten, std::chrono::hours(1));
        const Claim changed = claim(data, request, kQuick, shown.shownLock);
        ASSERT_EQ(changed.kind, Claim::Kind::foreign);
        EXPECT_EQ(changed.holderPid, 4343);
        EXPECT_EQ(bytesOf(lock), rewritten);

        // As it was shown: removed, and the lock is this process's.
        const Claim taken = claim(data, request, kQuick, changed.shownLock);
        ASSERT_EQ(taken.kind, Claim::Kind::holder);
        EXPECT_EQ(lockLines(data).value(0), QString::number(QCoreApplication::applicationPid()));
    }
}

// Where the socket's path by rule would be too long for a socket's address, the holder
// listens in a private folder of its own, and later starts find it through the lock.
TEST(SingleInstanceTest, aHolderWhoseSocketPathWouldBeTooLongListensWhereItsLockSays) {
    const QString root = TestEnv::freshDir(QStringLiteral("long"));
    const QString temp = QDir(root).filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(makeFolder(temp, 01777));
    ScopedEnvironment tmpdir("TMPDIR", temp);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnvironment cacheHome("XDG_CACHE_HOME", QDir(root).filePath(QString(120, u'c')));
    const QString data = QDir(root).filePath(QStringLiteral("data"));
    const Request request{{QStringLiteral("tovlin"), QStringLiteral("--scan"), QStringLiteral("/films")},
                          QStringLiteral("/work")};
    ASSERT_FALSE(socketPath(data).ok());

    QString folder;
    {
        const Claim holder = claim(data, request, kQuick);
        ASSERT_EQ(holder.kind, Claim::Kind::holder);
        folder = QFileInfo(holder.socketPath).path();
        EXPECT_EQ(QFileInfo(folder).path(), temp);
        EXPECT_EQ(modeOf(folder) & 0777, 0700u);
        EXPECT_LE(QFile::encodeName(holder.socketPath).size(), 107);
        EXPECT_EQ(lockLines(data).value(5), holder.socketPath);

        const ListeningHolder listening(holder.socketPath, Outcome::scanStarted);
        ASSERT_TRUE(listening.listening());
        const Claim later = claim(data, request, kQuick);
        ASSERT_EQ(later.kind, Claim::Kind::handedOver);
        EXPECT_EQ(later.outcome, Outcome::scanStarted);
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "its folder is removed with the lock";
}

// The fault this guards: idle connections were never closed, so a local process could hold
// open as many as the holder had descriptors for, and its server then closed for good.
TEST(SingleInstanceTest, idleConnectionsAreClosedAndOnlyAFewAreKeptOpen) {
    const HeldCatalogue held(TestEnv::freshDir(QStringLiteral("idle")), Server::Limits{200, 4, 60000});
    ASSERT_TRUE(held.ready());
    const QString& data = held.data;

    // Half say nothing, half stop in the middle of their request.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 12; ++i) {
        auto& client = idle.emplace_back(std::make_unique<QLocalSocket>());
        client->connectToServer(held.socket);
        ASSERT_TRUE(client->waitForConnected(10000));
        if (i % 2 == 1)
            client->write(R"({"arguments":["tovlin","--scan")");
    }
    // Those beyond the few it keeps are closed at once, the others once their time is up.
    EXPECT_TRUE(test::waitUntil([&] {
        return std::all_of(idle.begin(), idle.end(), [](const std::unique_ptr<QLocalSocket>& client) {
            return client->state() == QLocalSocket::UnconnectedState;
        });
    }));
    const Claim handed = claim(data, {{QStringLiteral("tovlin")}, QStringLiteral("/w")}, kQuick);
    EXPECT_EQ(handed.kind, Claim::Kind::handedOver);
}

// The fault this guards: a server that stopped listening (its socket gone, or closed by Qt
// after a failed accept) stayed silent, and every later start said the catalogue was in use.
TEST(SingleInstanceTest, aServerThatStopsListeningListensAgain) {
    const HeldCatalogue held(TestEnv::freshDir(QStringLiteral("again")), Server::Limits{5000, 32, 20});
    ASSERT_TRUE(held.ready());
    const QString& data = held.data;
    const QString& socket = held.socket;
    const PrivateRuntime& runtime = held.runtime;

    struct Case {
        const char* what;
        std::function<void()> stop;
    };
    const QList<Case> cases = {
        {"its socket removed", [&] { QFile::remove(socket); }},
        {"its folder removed with it", [&] { QDir(runtime.folder).removeRecursively(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.stop();
        ASSERT_FALSE(QFileInfo::exists(socket));
        ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(socket); }));
        EXPECT_EQ(modeOf(runtime.folder) & 0777, 0700u);
        const Claim handed = claim(data, {{QStringLiteral("tovlin")}, QStringLiteral("/w")}, kQuick);
        EXPECT_EQ(handed.kind, Claim::Kind::handedOver);
    }
}
