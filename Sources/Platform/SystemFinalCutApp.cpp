#include "KeyedArchive/PlistGuard.h"
#include "KeyedArchive/PropertyList.h"
#include "Platform/Clock.h"
#include "Platform/FinalCutApp.h"
#include "Platform/Services.h"
#include "Platform/SystemServices.h"
#include "Support/RegularFile.h"
#include "Support/WorkPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocalSocket>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace pellimor::platform {

namespace {

// How long each wait for a socket lasts before the clock is read again.
constexpr std::chrono::milliseconds kSlice{20};
// Time an instance has beyond the caller's limit to say it answers, as a script's own
// time-out would leave it.
constexpr std::chrono::seconds kAnswerGrace{5};
// A reply is one short line; anything longer is no reply of the application's.
constexpr qint64 kLongestReply = 64 * 1024;

// This machine has no application registry, so the application is looked for where the
// environment names it, then where the editing application installs itself. A candidate
// counts only when it is an application folder that says it is Final Cut Pro.
class SystemFinalCutApp final : public FinalCutApp, public std::enable_shared_from_this<SystemFinalCutApp> {
public:
    std::optional<QString> location() const override {
        QStringList candidates;
        const QString named = qEnvironmentVariable("TOVLIN_FCP_APP");
        if (!named.isEmpty())
            candidates << named;
        candidates << QStringLiteral("/Applications/Final Cut Pro.app");
        for (const QString& candidate : candidates) {
            const QFileInfo folder(candidate);
            if (!folder.isDir())
                continue;
            const std::optional<QVariantMap> info = infoDictionary(candidate);
            if (!info)
                continue;
            const QVariant identifier = info->value(QStringLiteral("CFBundleIdentifier"));
            if (identifier.typeId() == QMetaType::QString &&
                identifier.toString() == QLatin1String(bundleIdentifier))
                return QDir::cleanPath(folder.absoluteFilePath());
        }
        return std::nullopt;
    }

    std::optional<QVariantMap> infoDictionary(const QString& appPath) const override {
        // A list larger than any property list we accept is refused before it is read whole,
        // and only a regular file is opened: a pipe there would hold the caller.
        const RegularFile::Contents file = RegularFile::read(
            QDir(appPath).filePath(QStringLiteral("Contents/Info.plist")), PlistGuard::maxInputBytes);
        if (file.status != RegularFile::Status::ok)
            return std::nullopt;
        const std::optional<PropertyList> list = PropertyList::parse(file.bytes);
        if (!list)
            return std::nullopt;
        const QVariant root = list->value();
        if (root.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        return root.toMap();
    }

    // An instance is a process running the application's own executable file: the kernel's
    // link to each process's executable leads to the same device and inode. A name match
    // would count any program called the same, and a copy of the application elsewhere.
    QList<qint64> running() const override {
        const std::optional<Identity> wanted = executableIdentity();
        if (!wanted)
            return {};
        return instances(*wanted);
    }

    bool terminate(qint64 pid) const override { return signal(pid, SIGTERM); }
    bool forceTerminate(qint64 pid) const override { return signal(pid, SIGKILL); }

    void open(const QString& library, QObject* context, OpenCompletion completion) override {
        const QPointer<QObject> guard(context);
        // Reading the application folder, starting a program (which waits for it to be loaded)
        // and a hand-over (which waits for the application's word) belong to a worker.
        workPool()->start([self = shared_from_this(), library, guard, completion = std::move(completion)] {
            const Executable executable = self->executable();
            std::optional<QString> error = executable.error;
            if (!error)
                error = executable.handOver ? handOver(executable, library) : startWith(executable, library);
            // The context may go meanwhile on the main thread: the answer goes there through
            // the application object, which outlives every request, and is dropped there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, completion, error] {
                    if (guard)
                        completion(error);
                },
                Qt::QueuedConnection);
        });
    }

    void answers(qint64 pid, std::chrono::seconds limit, QObject* context,
                 std::function<void(bool)> done) override {
        const QPointer<QObject> guard(context);
        workPool()->start([self = shared_from_this(), pid, limit, guard, done = std::move(done)] {
            const Executable executable = self->executable();
            const std::optional<Identity> wanted = identity(executable);
            // An application that cannot be asked counts as answering: the caller offers to
            // force a quit only on a sure "no". One that has gone hangs no more.
            bool answered = true;
            if (executable.handOver && wanted) {
                const Reply reply =
                    ask(*executable.handOver, pid, *wanted, {{QStringLiteral("op"), QStringLiteral("name")}},
                        limit + kAnswerGrace);
                answered =
                    reply.gone || (reply.object && reply.object->value(QStringLiteral("name")).isString());
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, done, answered] {
                    if (guard)
                        done(answered);
                },
                Qt::QueuedConnection);
        });
    }

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
    };

    // The application's executable and the socket it names, or why there is none to start.
    struct Executable {
        QString path;
        std::optional<QString> handOver; // the socket's name, with handOverPid in it
        std::optional<QString> error;
    };

    // An instance's reply; `gone` when it stopped running before it gave one.
    struct Reply {
        std::optional<QJsonObject> object;
        bool gone = false;
    };

    Executable executable() const {
        const std::optional<QString> app = location();
        if (!app)
            return {{}, std::nullopt, notInstalledText()};
        const std::optional<QVariantMap> info = infoDictionary(*app);
        const QVariant name = info ? info->value(QStringLiteral("CFBundleExecutable")) : QVariant();
        if (name.typeId() != QMetaType::QString || name.toString().isEmpty() ||
            name.toString().contains(QLatin1Char('/')))
            return {{},
                    std::nullopt,
                    QStringLiteral("Final Cut Pro’s application folder names no program to start.")};
        const QVariant socket = info->value(QLatin1String(handOverSocketKey));
        std::optional<QString> handOver;
        if (socket.typeId() == QMetaType::QString && socket.toString().contains(QLatin1String(handOverPid)))
            handOver = socket.toString();
        return {QDir(*app).filePath(QStringLiteral("Contents/MacOS/") + name.toString()), handOver,
                std::nullopt};
    }

    std::optional<Identity> executableIdentity() const { return identity(executable()); }

    static std::optional<Identity> identity(const Executable& executable) {
        if (executable.error)
            return std::nullopt;
        struct stat wanted {};
        if (::stat(QFile::encodeName(executable.path).constData(), &wanted) != 0)
            return std::nullopt;
        return Identity{wanted.st_dev, wanted.st_ino};
    }

    // A process of another user, one that ended meanwhile and one that ended but was not
    // reaped yet have no readable executable link, and do not count.
    static bool runs(qint64 pid, const Identity& wanted) {
        struct stat image {};
        const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
        if (::stat(link.constData(), &image) != 0)
            return false;
        return image.st_dev == wanted.device && image.st_ino == wanted.inode;
    }

    // Starts the program with the library, as a desktop opens a document with an application
    // that takes no hand-over; whatever it does with a copy already running is its own affair.
    static std::optional<QString> startWith(const Executable& executable, const QString& library) {
        QProcess process;
        process.setProgram(executable.path);
        process.setArguments({library});
        process.setStandardInputFile(QProcess::nullDevice());
        if (!process.startDetached())
            return process.errorString();
        return std::nullopt;
    }

    // One hand-over at a time: two opens in a row must not both find none running and start
    // two instances.
    static std::mutex& handOverMutex() {
        static std::mutex mutex;
        return mutex;
    }

    // Gives the library to the first running instance that takes it, or to one started for
    // it when none runs. Never starts an instance beside a running one.
    static std::optional<QString> handOver(const Executable& executable, const QString& library) {
        const std::lock_guard lock(handOverMutex());
        const std::optional<Identity> wanted = identity(executable);
        if (!wanted)
            return QStringLiteral("Final Cut Pro’s program can’t be found in its application folder.");
        const QJsonObject request{{QStringLiteral("op"), QStringLiteral("open")},
                                  {QStringLiteral("path"), library}};
        bool unreachable = false;
        for (const qint64 pid : instances(*wanted)) {
            const Reply reply = ask(*executable.handOver, pid, *wanted, request, handOverLimit);
            if (reply.gone)
                continue;
            if (const std::optional<QString> refused = refusal(reply))
                return *refused;
            if (reply.object)
                return std::nullopt;
            unreachable = true;
        }
        if (unreachable)
            return QStringLiteral(
                "Final Cut Pro is open but didn’t take the library. Quit it, then try again.");

        QProcess process;
        process.setProgram(executable.path);
        process.setStandardInputFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!process.startDetached(&pid))
            return process.errorString();
        const Reply reply = ask(*executable.handOver, pid, *wanted, request, handOverLimit);
        if (reply.gone)
            return QStringLiteral("Final Cut Pro quit before it took the library.");
        if (const std::optional<QString> refused = refusal(reply))
            return *refused;
        if (!reply.object)
            return QStringLiteral("Final Cut Pro started but didn’t take the library.");
        return std::nullopt;
    }

    // Why an instance's reply to an open is no "ok": its own words, or that it made no sense.
    static std::optional<QString> refusal(const Reply& reply) {
        if (!reply.object || reply.object->value(QStringLiteral("ok")) == QJsonValue(true))
            return std::nullopt;
        const QJsonValue error = reply.object->value(QStringLiteral("error"));
        if (error.isString() && !error.toString().trimmed().isEmpty())
            return error.toString().trimmed();
        return QStringLiteral("Final Cut Pro gave an answer Tovlin doesn’t understand.");
    }

    static QList<qint64> instances(const Identity& wanted) {
        QList<qint64> found;
        DIR* processes = ::opendir("/proc");
        if (!processes)
            return {};
        while (const dirent* entry = ::readdir(processes)) {
            bool numeric = false;
            const qint64 id = QByteArray(entry->d_name).toLongLong(&numeric);
            if (numeric && id > 0 && runs(id, wanted))
                found.append(id);
        }
        ::closedir(processes);
        std::sort(found.begin(), found.end());
        return found;
    }

    // Sends `message` to the instance `pid` over its socket and waits for its one-line reply
    // until `within` has passed on the program's clock. An instance that has just started may
    // not listen yet, so connecting is tried again until then. Whoever listens must be that
    // very process: any other program that took the name gets nothing and is not believed.
    static Reply ask(const QString& socketName, qint64 pid, const Identity& wanted,
                     const QJsonObject& message, std::chrono::milliseconds within) {
        const std::shared_ptr<Clock> clock = services().clock;
        const std::chrono::nanoseconds end = clock->monotonic() + within;
        const auto timeLeft = [&] { return clock->monotonic() < end; };
        const QString name = QString(socketName).replace(QLatin1String(handOverPid), QString::number(pid));
        QLocalSocket socket;
        for (;;) {
            if (!runs(pid, wanted))
                return {std::nullopt, true};
            socket.connectToServer(name);
            if (socket.waitForConnected(int(kSlice.count())))
                break;
            socket.abort();
            if (!timeLeft())
                return {};
            std::this_thread::sleep_for(kSlice);
        }
        if (!listensItself(socket, pid))
            return {};
        socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        socket.flush();
        while (!socket.canReadLine()) {
            if (socket.bytesAvailable() > kLongestReply || socket.state() != QLocalSocket::ConnectedState)
                return {std::nullopt, !runs(pid, wanted)};
            if (!timeLeft())
                return {};
            socket.waitForReadyRead(int(kSlice.count()));
        }
        QJsonParseError error{};
        const QJsonDocument reply = QJsonDocument::fromJson(socket.readLine(kLongestReply).trimmed(), &error);
        if (error.error != QJsonParseError::NoError || !reply.isObject())
            return {};
        return {reply.object(), false};
    }

    // The process at the other end of a connected local socket, as the kernel knows it.
    static bool listensItself(const QLocalSocket& socket, qint64 pid) {
        ucred peer{};
        socklen_t size = sizeof peer;
        return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
               qint64(peer.pid) == pid;
    }

    // The process is held by a descriptor while it is checked, so the signal reaches the
    // process that was checked even when it ends and its id is reused in between. Where the
    // kernel has no process descriptors, the check comes right before the signal.
    bool signal(qint64 pid, int number) const {
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            return false;
        const std::optional<Identity> wanted = executableIdentity();
        if (!wanted)
            return false;
        const int handle = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        if (handle < 0) {
            if (errno != ENOSYS)
                return false; // gone
            return runs(pid, *wanted) && ::kill(pid_t(pid), number) == 0;
        }
        const bool sent =
            runs(pid, *wanted) && ::syscall(SYS_pidfd_send_signal, handle, number, nullptr, 0) == 0;
        ::close(handle);
        return sent;
    }
};

} // namespace

std::shared_ptr<FinalCutApp> makeSystemFinalCutApp() {
    return std::make_shared<SystemFinalCutApp>();
}

} // namespace pellimor::platform
