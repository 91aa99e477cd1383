#include "Shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace pellimor::SingleInstance {

namespace {

// A request is a command line; anything longer is not one of ours.
constexpr qint64 kMaxRequestBytes = 1 << 20;
// Enough of the hash to keep two data folders apart, short enough for a socket's path.
constexpr int kHashDigits = 24;
// A lock's text is a few short lines; anything longer is not a lock's.
constexpr qint64 kMaxLockBytes = 4096;
// The longest path a socket's address holds, its closing NUL aside.
constexpr qsizetype kMaxSocketPathBytes = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;
// The line of a lock that says where its holder listens: after the five the lock file itself
// writes (process, program, computer, computer's identifier, start-up's identifier).
constexpr qsizetype kSocketLine = 5;

const QString kArguments = QStringLiteral("arguments");
const QString kWorkingFolder = QStringLiteral("workingFolder");
// Sent ahead of the answer while the request waits for the user.
const QByteArray kWaitingLine = QByteArrayLiteral("waiting-for-answer");
const QString kRequestDeadline = QStringLiteral("requestDeadline");

struct Named {
    Outcome outcome;
    const char* name;
};
constexpr Named kNames[] = {
    {Outcome::broughtForward, "brought-forward"},
    {Outcome::scanStarted, "scan-started"},
    {Outcome::resumed, "resumed"},
    {Outcome::resumedInstead, "resumed-instead"},
    {Outcome::nothingToResume, "nothing-to-resume"},
    {Outcome::busy, "busy"},
    {Outcome::notAPath, "not-a-path"},
};

QByteArray bytesOf(const QString& path) {
    return QFile::encodeName(path);
}

// A folder of this user's that no one else may enter, and not a link to one.
bool privateFolder(const QString& path) {
    struct stat facts {};
    if (::lstat(bytesOf(path).constData(), &facts) != 0)
        return false;
    return S_ISDIR(facts.st_mode) && facts.st_uid == ::geteuid() && (facts.st_mode & 077) == 0;
}

// `path` as a folder of this user's alone: made when missing, closed to others when it is this
// user's own and open to them. False when that can't be had (it belongs to someone else, is a
// link or is no folder).
bool makePrivateFolder(const QString& path) {
    const QByteArray name = bytesOf(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat facts {};
    if (::lstat(name.constData(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid())
        return false;
    if ((facts.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return false;
    return privateFolder(path);
}

bool fitsASocket(const QString& path) {
    return bytesOf(path).size() <= kMaxSocketPathBytes;
}

// The peer of a connection runs as this user.
bool sameUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    const int descriptor = int(socket.socketDescriptor());
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

std::optional<LockIdentity> identityOf(const QString& path) {
    struct stat facts {};
    if (::lstat(bytesOf(path).constData(), &facts) != 0)
        return std::nullopt;
    return LockIdentity{quint64(facts.st_dev), quint64(facts.st_ino), {}};
}

// Up to `limit` + 1 bytes of an open file, from its start.
QByteArray readFrom(int descriptor, qint64 limit) {
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::pread(descriptor, bytes.data() + total, size_t(bytes.size() - total), total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
    }
    bytes.truncate(total);
    return bytes;
}

// Something stands at `path` that is not a plain file: a folder, a link, a pipe.
bool standsThereButIsNoFile(const QString& path) {
    struct stat facts {};
    return ::lstat(bytesOf(path).constData(), &facts) == 0 && !S_ISREG(facts.st_mode);
}

// What a lock file in the data folder says, as far as it can be read.
struct LockFacts {
    enum class State {
        missing,    // nothing there (its holder has just let go)
        notAFile,   // a folder, link, pipe or the like: never ours to remove
        cannotRead, // a file this user can't open
        read,
    };
    State state = State::missing;
    LockIdentity identity;
    QDateTime written;
    bool held = false;  // a living process holds it (on this computer, or over a network share)
    bool named = false; // it names a process: a whole number above 0 on its first line
    qint64 pid = 0;
    QString host;
    QByteArray hostId;
    QString socket; // where its holder listens, when it says so

    // Written on another computer, by the rule the lock file itself follows: the computer's
    // identifier when both it and this computer have one, else its name.
    bool foreign() const {
        if (!named)
            return false;
        const QByteArray ours = QSysInfo::machineUniqueId();
        if (!hostId.isEmpty() && !ours.isEmpty())
            return hostId != ours;
        return !host.isEmpty() && host != QSysInfo::machineHostName();
    }
};

LockFacts readLock(const QString& path) {
    LockFacts facts;
    const QByteArray name = bytesOf(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        return facts;
    if (!S_ISREG(status.st_mode)) {
        facts.state = LockFacts::State::notAFile;
        return facts;
    }
    // Never waits: a pipe put there meanwhile is found out below, not read.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        facts.state = errno == ENOENT  ? LockFacts::State::missing
                      : errno == ELOOP ? LockFacts::State::notAFile
                                       : LockFacts::State::cannotRead;
        return facts;
    }
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        facts.state = LockFacts::State::notAFile;
        return facts;
    }
    facts.state = LockFacts::State::read;
    facts.identity = {quint64(status.st_dev), quint64(status.st_ino), readFrom(descriptor, kMaxLockBytes)};
    facts.written = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC)
                        .addMSecs(status.st_mtim.tv_nsec / 1000000);
    // Its holder keeps it locked for as long as it lives.
    if (::flock(descriptor, LOCK_SH | LOCK_NB) == 0)
        ::flock(descriptor, LOCK_UN);
    else
        facts.held = errno == EWOULDBLOCK;
    ::close(descriptor);

    if (facts.identity.bytes.size() > kMaxLockBytes)
        return facts;
    const QList<QByteArray> lines = facts.identity.bytes.split('\n');
    bool number = false;
    facts.pid = lines.value(0).toLongLong(&number);
    facts.named = number && facts.pid > 0;
    if (!facts.named)
        facts.pid = 0;
    facts.host = QString::fromUtf8(lines.value(2));
    facts.hostId = lines.value(3);
    facts.socket = QFile::decodeName(lines.value(kSocketLine));
    return facts;
}

// Removes the lock file at `path` when it is still the one `shown` describes, and (with
// `whenFree`) no process holds it. Holding it meanwhile keeps a second remover from removing
// the lock a new holder has just made in its place.
bool removeLock(const QString& path, const LockIdentity& shown, bool whenFree) {
    const QByteArray name = bytesOf(path);
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool removed = false;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        quint64(status.st_dev) == shown.device && quint64(status.st_ino) == shown.inode &&
        (!whenFree || ::flock(descriptor, LOCK_EX | LOCK_NB) == 0) &&
        readFrom(descriptor, kMaxLockBytes) == shown.bytes) {
        const std::optional<LockIdentity> there = identityOf(path);
        removed = there && there->device == shown.device && there->inode == shown.inode &&
                  ::unlink(name.constData()) == 0;
    }
    ::close(descriptor);
    return removed;
}

// A folder of this process's own for its socket, made private in the temporary folder with a
// name no one can foresee, when the socket's path by rule is too long; nothing when none can
// be made.
QString madeSocketFolder(const QString& socket) {
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        QByteArray pattern = bytesOf(QDir(base).filePath(QStringLiteral("tovlin-XXXXXX")));
        if (const char* made = ::mkdtemp(pattern.data())) {
            const QString folder = QFile::decodeName(made);
            if (fitsASocket(QDir(folder).filePath(socket)))
                return folder;
            ::rmdir(made);
        }
    }
    return {};
}

// Writes where the holder listens into its lock, as the line after the lock file's own. The
// descriptor stays open while the lock is held: closing one would let go of the record lock
// the lock file holds on it for network shares.
int recordSocket(const QString& lockPath, const QString& socket) {
    if (socket.contains(QLatin1Char('\n')))
        return -1;
    const int descriptor =
        ::open(bytesOf(lockPath).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    const QByteArray line = bytesOf(socket) + '\n';
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t wrote = ::write(descriptor, line.constData() + written, size_t(line.size() - written));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        written += wrote;
    }
    return descriptor;
}

// Where a later start looks for the holder: where its lock says, when that is a socket's
// place in a folder of this user's alone, else where the rule puts it.
QString socketFor(const LockFacts& facts, const QString& dataFolder) {
    if (QDir::isAbsolutePath(facts.socket) && fitsASocket(facts.socket) &&
        privateFolder(QFileInfo(facts.socket).path()))
        return facts.socket;
    const Result<QString> byRule = socketPath(dataFolder);
    return byRule ? *byRule : QString();
}

Claim unreachable(const LockFacts& facts) {
    Claim claim;
    claim.kind = Claim::Kind::unreachable;
    claim.holderPid = facts.pid;
    return claim;
}

Claim failed(const QString& why) {
    Claim claim;
    claim.kind = Claim::Kind::failed;
    claim.error = why;
    return claim;
}

QString quoted(const QString& path) {
    return QStringLiteral("“") + QDir::toNativeSeparators(path) + QStringLiteral("”");
}

// What came back from the running process.
struct Reply {
    std::optional<Outcome> outcome; // its answer
    bool closed = false;            // it closed the connection without one (it is ending)
};

// Sends the request over a connected socket and waits for the one line that answers it; for
// as long as it takes once the running process says the request waits for its user.
Reply ask(QLocalSocket& socket, const Request& request, int answerMs, const Notice& notice) {
    socket.write(request.encoded() + '\n');
    QDeadlineTimer deadline(answerMs);
    for (;;) {
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine().trimmed();
            if (line != kWaitingLine)
                return {outcomeNamed(QString::fromUtf8(line)), false};
            if (notice && !deadline.isForever())
                notice(waitingMessage());
            deadline = QDeadlineTimer(QDeadlineTimer::Forever);
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            return {std::nullopt, true};
        if (deadline.hasExpired())
            return {};
        const int wait = deadline.isForever() ? -1 : int(qMax<qint64>(deadline.remainingTime(), 0));
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(wait);
        else
            socket.waitForReadyRead(wait);
    }
}

// The holder's answer over `socket`; nothing when no process of this user listens there.
std::optional<Reply> askHolder(const QString& socket, const Request& request, const Timing& timing,
                               const Notice& notice) {
    if (socket.isEmpty())
        return std::nullopt;
    QLocalSocket peer;
    peer.connectToServer(socket);
    if (!peer.waitForConnected(timing.retryMs) || !sameUser(peer))
        return std::nullopt;
    return ask(peer, request, timing.answerMs, notice);
}

QString counted(qint64 count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QString::fromLatin1(count == 1 ? one : many);
}

} // namespace

// ---- The request and its outcome ------------------------------------------------------------

QByteArray Request::encoded() const {
    QJsonObject object;
    object.insert(kArguments, QJsonArray::fromStringList(arguments));
    object.insert(kWorkingFolder, workingFolder);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Request> Request::decoded(const QByteArray& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue arguments = object.value(kArguments);
    const QJsonValue workingFolder = object.value(kWorkingFolder);
    if (!arguments.isArray() || !workingFolder.isString())
        return std::nullopt;
    Request request;
    const QJsonArray given = arguments.toArray();
    for (const QJsonValue& argument : given) {
        if (!argument.isString())
            return std::nullopt;
        request.arguments.append(argument.toString());
    }
    request.workingFolder = workingFolder.toString();
    return request;
}

QString name(Outcome outcome) {
    for (const Named& named : kNames) {
        if (named.outcome == outcome)
            return QString::fromLatin1(named.name);
    }
    return {};
}

std::optional<Outcome> outcomeNamed(const QString& name) {
    for (const Named& named : kNames) {
        if (name == QLatin1String(named.name))
            return named.outcome;
    }
    return std::nullopt;
}

QString message(Outcome outcome) {
    switch (outcome) {
    case Outcome::broughtForward:
        return QStringLiteral(
            "Tovlin is already running for this catalogue; its window was brought forward.");
    case Outcome::scanStarted:
        return QStringLiteral("Tovlin is already running for this catalogue; the scan was handed to it.");
    case Outcome::resumed:
        return QStringLiteral("Tovlin is already running for this catalogue; it resumed the paused scan.");
    case Outcome::resumedInstead:
        return QStringLiteral("Tovlin is already running for this catalogue; it resumed the paused scan, so "
                              "the folders given were not scanned.");
    case Outcome::nothingToResume:
        return QStringLiteral(
            "Tovlin is already running for this catalogue, and it has no paused scan to resume.");
    case Outcome::busy:
        return QStringLiteral(
            "Tovlin is already running for this catalogue and a scan is under way there, so "
            "nothing was started; run the command again when that scan has finished.");
    case Outcome::notAPath:
        return QStringLiteral("Tovlin is already running for this catalogue, but it was handed an argument "
                              "that can't be a path (an empty one, or one holding a NUL), so nothing was "
                              "started.");
    }
    return {};
}

bool succeeded(Outcome outcome) {
    return outcome == Outcome::broughtForward || outcome == Outcome::scanStarted ||
           outcome == Outcome::resumed;
}

QString waitingMessage() {
    return QStringLiteral(
        "Tovlin is already running for this catalogue and waits for an answer to a question "
        "in its window; what was asked is carried out once it has been answered.");
}

// ---- Where the lock and the socket are --------------------------------------------------------

QString lockFilePath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("catalog.lock"));
}

Result<QString> runtimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && privateFolder(runtime))
        return QDir::cleanPath(runtime);

    // The user's own cache folder: no one else can make a folder there before this user does.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!QDir::isAbsolutePath(cache))
        return Failure{QStringLiteral("there is no runtime folder and no cache folder")};
    const QString folder = QDir(QDir::cleanPath(cache)).filePath(QStringLiteral("Pellimor"));
    QDir().mkpath(cache);
    if (!makePrivateFolder(folder))
        return Failure{QStringLiteral("the folder “%1” is not this user's alone").arg(folder)};
    return folder;
}

QString socketName(const QString& dataFolder) {
    const QFileInfo folder(dataFolder);
    QString path = folder.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(folder.absoluteFilePath());
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("tovlin-") + QString::fromLatin1(digest.left(kHashDigits));
}

Result<QString> socketPath(const QString& dataFolder) {
    const Result<QString> folder = runtimeFolder();
    if (!folder)
        return Failure{folder.error()};
    const QString path = QDir(*folder).filePath(socketName(dataFolder));
    if (!fitsASocket(path))
        return Failure{QStringLiteral("the socket's path “%1” is too long").arg(path)};
    return path;
}

// ---- The claim ----------------------------------------------------------------------------

struct Claim::Kept {
    int record = -1;    // the lock file, open for as long as it is held (recordSocket)
    QString socket;     // in `madeFolder`
    QString madeFolder; // made for the socket: removed when let go

    Kept() = default;
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    ~Kept() {
        if (record >= 0)
            ::close(record);
        if (madeFolder.isEmpty())
            return;
        struct stat facts {};
        if (::lstat(bytesOf(socket).constData(), &facts) == 0 && S_ISSOCK(facts.st_mode))
            ::unlink(bytesOf(socket).constData());
        ::rmdir(bytesOf(madeFolder).constData());
    }
};

Claim::Claim() = default;
Claim::Claim(Claim&&) noexcept = default;
Claim& Claim::operator=(Claim&&) noexcept = default;
Claim::~Claim() = default;

namespace {

// The lock is this process's: it chooses where to listen and writes that into the lock.
Claim holding(std::unique_ptr<QLockFile> lock, const QString& dataFolder) {
    Claim claim;
    claim.kind = Claim::Kind::holder;
    claim.lock = std::move(lock);
    claim.kept = std::make_unique<Claim::Kept>();
    if (const Result<QString> byRule = socketPath(dataFolder)) {
        claim.socketPath = *byRule;
    } else if (const QString folder = madeSocketFolder(socketName(dataFolder)); !folder.isEmpty()) {
        claim.socketPath = QDir(folder).filePath(socketName(dataFolder));
        claim.kept->madeFolder = folder;
        claim.kept->socket = claim.socketPath;
    } else {
        claim.error = byRule.error();
    }
    if (!claim.socketPath.isEmpty())
        claim.kept->record = recordSocket(lockFilePath(dataFolder), claim.socketPath);
    return claim;
}

} // namespace

Claim claim(const QString& dataFolder, const Request& request, const Timing& timing,
            const std::optional<LockIdentity>& takeOver, const Notice& notice) {
    QDir().mkpath(dataFolder);
    const QString lockPath = lockFilePath(dataFolder);
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Only a holder that has died gives the lock up, however long it has been held; what
    // else may be taken over is decided below.
    lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(timing.reachMs);
    for (;;) {
        // Something other than a file in the lock's place is never read by the lock file
        // (a pipe would hold it for good) and never removed.
        if (standsThereButIsNoFile(lockPath))
            return failed(quoted(lockPath) + QStringLiteral(" is not a lock file; move it out of the way"));
        if (lock->tryLock(0))
            return holding(std::move(lock), dataFolder);
        if (lock->error() != QLockFile::LockFailedError) {
            return failed(lock->error() == QLockFile::PermissionError
                              ? QStringLiteral("its folder can't be written, so its lock %1 can't be made")
                                    .arg(quoted(lockPath))
                              : QStringLiteral("its lock %1 can't be made").arg(quoted(lockPath)));
        }

        const LockFacts facts = readLock(lockPath);
        if (facts.state == LockFacts::State::notAFile)
            return failed(quoted(lockPath) + QStringLiteral(" is not a lock file; move it out of the way"));
        if (facts.state == LockFacts::State::cannotRead)
            return failed(QStringLiteral("its lock %1 can't be read").arg(quoted(lockPath)));
        if (facts.state == LockFacts::State::read) {
            // A holder of this computer answers wherever its lock says it listens.
            if (const std::optional<Reply> reply =
                    askHolder(socketFor(facts, dataFolder), request, timing, notice)) {
                if (reply->outcome) {
                    Claim claim;
                    claim.kind = Claim::Kind::handedOver;
                    claim.outcome = *reply->outcome;
                    return claim;
                }
                // It listens but does not answer; going away tells it to drop the request.
                if (!reply->closed)
                    return unreachable(facts);
                // Closed unanswered: it is ending (and the lock may soon be free), or it has
                // as many connections as it takes.
            }
            if (facts.foreign()) {
                if (takeOver && *takeOver == facts.identity && removeLock(lockPath, facts.identity, false))
                    continue;
                Claim claim;
                claim.kind = Claim::Kind::foreign;
                claim.holderPid = facts.pid;
                claim.holderHost = facts.host;
                claim.lockedAt = facts.written;
                claim.shownLock = facts.identity;
                return claim;
            }
            // Names no process, no process holds it and no one answered: left over (a holder
            // writes its name a moment after it makes the file, hence the age).
            const qint64 age = qAbs(facts.written.msecsTo(QDateTime::currentDateTimeUtc()));
            if (!facts.named && !facts.held && age >= timing.namelessGraceMs &&
                removeLock(lockPath, facts.identity, true))
                continue;
        }
        if (deadline.hasExpired())
            return unreachable(facts);
        QThread::msleep(timing.retryMs);
    }
}

QString age(const QDateTime& then, const QDateTime& now) {
    const qint64 seconds = qAbs(then.secsTo(now));
    if (seconds < 60)
        return QStringLiteral("less than a minute");
    if (seconds < 3600)
        return counted(seconds / 60, "minute", "minutes");
    if (seconds < 86400)
        return counted(seconds / 3600, "hour", "hours");
    return counted(seconds / 86400, "day", "days");
}

QString unreachableMessage(const QString& dataFolder, qint64 pid) {
    const QString holder = pid > 0 ? QStringLiteral("process %1").arg(pid) : QStringLiteral("a process");
    return QStringLiteral(
               "The catalogue in %1 is in use by %2, which did not answer; nothing was changed. Its "
               "lock is %3.")
        .arg(quoted(dataFolder), holder, quoted(lockFilePath(dataFolder)));
}

QString foreignMessage(const QString& dataFolder, const Claim& claim, const QDateTime& now) {
    return QStringLiteral(
               "The catalogue in %1 was locked %2 ago by process %3 on “%4”; nothing was changed. If "
               "Tovlin no longer runs there, remove %5 and start again.")
        .arg(quoted(dataFolder), age(claim.lockedAt, now), QString::number(claim.holderPid), claim.holderHost,
             quoted(lockFilePath(dataFolder)));
}

QString lockFailedMessage(const QString& dataFolder, const QString& why) {
    return QStringLiteral("Tovlin can't lock the catalogue in %1 (%2); nothing was changed.")
        .arg(quoted(dataFolder), why);
}

ForeignQuestion foreignQuestion(const QString& dataFolder, const Claim& claim, const QDateTime& now) {
    ForeignQuestion question;
    question.title = QStringLiteral("Open the catalogue here anyway?");
    question.message =
        QStringLiteral(
            "The catalogue in %1 was locked %2 ago by Tovlin on another computer, “%3” (process %4). "
            "If Tovlin still runs there, both would save the catalogue and each would undo what the "
            "other found. Open it here only when Tovlin no longer runs on “%3”: its lock %5 is then "
            "removed.")
            .arg(quoted(dataFolder), age(claim.lockedAt, now), claim.holderHost,
                 QString::number(claim.holderPid), quoted(lockFilePath(dataFolder)));
    question.openTitle = QStringLiteral("Open Here Anyway");
    question.quitTitle = QStringLiteral("Quit");
    return question;
}

std::optional<Ending> ending(const Claim& claim, const QString& dataFolder) {
    switch (claim.kind) {
    case Claim::Kind::holder:
        return std::nullopt;
    case Claim::Kind::handedOver: {
        const bool done = succeeded(claim.outcome);
        return Ending{done ? 0 : 1, !done, message(claim.outcome)};
    }
    case Claim::Kind::unreachable:
        return Ending{1, true, unreachableMessage(dataFolder, claim.holderPid)};
    case Claim::Kind::foreign:
        return Ending{1, true, foreignMessage(dataFolder, claim, QDateTime::currentDateTimeUtc())};
    case Claim::Kind::failed:
        return Ending{1, true, lockFailedMessage(dataFolder, claim.error)};
    }
    return std::nullopt;
}

// ---- The running process's side -----------------------------------------------------------

Server::Answer::Answer(QLocalSocket* socket) : m_socket(socket) {}

bool Server::Answer::stillAsked() const {
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

void Server::Answer::operator()(Outcome outcome) const {
    if (!stillAsked())
        return;
    m_socket->write(name(outcome).toUtf8() + '\n');
    // Closes once the line is written.
    m_socket->disconnectFromServer();
}

void Server::Answer::waiting() const {
    if (stillAsked())
        m_socket->write(kWaitingLine + '\n');
}

Server::Server(Handler handler, QObject* parent) : Server(std::move(handler), Limits{}, parent) {}

Server::Server(Handler handler, Limits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &Server::accept);
    m_check.setInterval(m_limits.checkMs);
    connect(&m_check, &QTimer::timeout, this, &Server::keepListening);
}

Server::~Server() {
    m_check.stop();
    // Its connections go first, while everything they call is still whole.
    for (QLocalSocket* socket : m_server.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->disconnect(this);
        delete socket;
    }
    m_server.close();
}

Result<void> Server::listen(const QString& socketPath) {
    m_path = socketPath;
    // The lock is ours, so a socket standing there was left by a holder that died.
    QLocalServer::removeServer(socketPath);
    const bool listening = m_server.listen(socketPath);
    m_check.start();
    if (!listening) {
        // Said by the caller; tried again all the same.
        m_lost = true;
        return Failure{m_server.errorString()};
    }
    if (const std::optional<LockIdentity> made = identityOf(socketPath)) {
        m_device = made->device;
        m_inode = made->inode;
    }
    return {};
}

void Server::keepListening() {
    // Its socket still stands where later starts look, and its server was not closed (as Qt
    // closes it when an accept fails, the process out of descriptors).
    const std::optional<LockIdentity> there = identityOf(m_path);
    if (m_server.isListening() && there && there->device == m_device && there->inode == m_inode) {
        m_lost = false;
        return;
    }
    const Result<void> again = listenAgain();
    if (again) {
        m_lost = false;
    } else if (!m_lost) {
        m_lost = true;
        Q_EMIT cannotListen(again.error());
    }
}

Result<void> Server::listenAgain() {
    m_server.close();
    // Its folder may have gone with the socket (a cleaner of the temporary folder).
    const QString folder = QFileInfo(m_path).path();
    if (!makePrivateFolder(folder))
        return Failure{QStringLiteral("the folder “%1” is not this user's alone").arg(folder)};
    QLocalServer::removeServer(m_path);
    if (!m_server.listen(m_path))
        return Failure{m_server.errorString()};
    if (const std::optional<LockIdentity> made = identityOf(m_path)) {
        m_device = made->device;
        m_inode = made->inode;
    }
    return {};
}

void Server::accept() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // This one among them.
        const qsizetype open = m_server.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size();
        if (!sameUser(*socket) || open > m_limits.connections) {
            socket->abort();
            delete socket;
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A request is one short line; a connection that holds back the rest of it is closed.
        auto* deadline = new QTimer(socket);
        deadline->setObjectName(kRequestDeadline);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(m_limits.requestMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void Server::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // One request per connection; once it is whole, the connection waits for its answer for as
    // long as that takes.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    delete socket->findChild<QTimer*>(kRequestDeadline, Qt::FindDirectChildrenOnly);
    const std::optional<Request> request = Request::decoded(socket->readLine(kMaxRequestBytes).trimmed());
    if (!request) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    m_handler(*request, Answer(socket));
}

} // namespace pellimor::SingleInstance
