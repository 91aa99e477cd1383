#pragma once

// One windowed Tovlin per data folder. Two processes on one catalogue would each load it,
// change their own copy and save it whole, so whichever saved last would silently drop what
// the other had found. The first windowed start therefore holds a lock file in the data
// folder for as long as it runs, and listens on a local socket; a later windowed start on the
// same folder never creates its Catalog: it hands its arguments to the running process over
// the socket, prints what was done there and ends. When the running process cannot be
// reached, the later start says which process holds the catalogue and where its lock is, and
// ends, changing nothing.
//
// A lock is taken over only when it is plainly left over: it names a process of this computer
// that has ended (or it was written before this computer last started), or it names no
// process at all (empty, or not a lock's text) while no process holds it and its socket does
// not answer. A lock written on another computer is never taken over unasked: the window asks
// the user, showing that computer's name and the lock's age.
//
// The socket lives in a folder of this user's alone: $XDG_RUNTIME_DIR when it is private,
// else the program's folder in the user's cache folder, else (when that path is too long for
// a socket) a private folder of its own made in the temporary folder. The holder writes where
// it listens into its lock, so later starts find it there whichever it is; its name comes
// from a hash of the data folder's path, so the processes of two data folders never meet.
//
// The command-line switches never open the catalogue and never come here. Main thread only.

#include "Support/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QLocalSocket;

namespace pellimor::SingleInstance {

// What a later start asks of the running process: its whole command line, and the folder its
// relative "--scan" paths are taken from.
struct Request {
    QStringList arguments; // the program's arguments, its path first
    QString workingFolder;

    // One line of compact JSON, without its line break; nothing for anything else.
    QByteArray encoded() const;
    static std::optional<Request> decoded(const QByteArray& line);
    bool operator==(const Request&) const = default;
};

// What the running process did with a request.
enum class Outcome {
    broughtForward,  // neither "--scan" with paths nor "--resume": the window came forward
    scanStarted,     // "--scan" paths: their scan runs there
    resumed,         // "--resume": the paused scan runs again there
    resumedInstead,  // "--resume" and "--scan" paths: the paused scan runs, the paths were dropped
    nothingToResume, // "--resume" without a paused scan there
    busy,            // a scan was running there already, so nothing was started
    notAPath,        // an argument or the working folder can't be a path: nothing was done
};

// The outcome's name on the socket, and back; nothing for an unknown name.
QString name(Outcome outcome);
std::optional<Outcome> outcomeNamed(const QString& name);

// The one line the handing start prints. A request carried out as asked goes to standard
// output with exit status 0; anything else to standard error with status 1.
QString message(Outcome outcome);
bool succeeded(Outcome outcome);

// What the handing start prints while the running process keeps its request until the user
// has answered a question in its window.
QString waitingMessage();

// "catalog.lock" in the data folder.
QString lockFilePath(const QString& dataFolder);

// The folder a socket is made in by rule: $XDG_RUNTIME_DIR when it is an absolute path to a
// folder of this user's that no one else may enter; else "Pellimor" in the user's cache
// folder ($XDG_CACHE_HOME, else ~/.cache), made private to this user. An error when neither
// can be had.
Result<QString> runtimeFolder();

// The socket's name: "tovlin-" and hex digits of the SHA-256 of the data folder's canonical
// path (its absolute clean path while it does not exist).
QString socketName(const QString& dataFolder);
// The socket's path by rule (runtimeFolder() and socketName()); an error when the folder can't
// be had or the path is longer than a socket's address holds (107 bytes).
Result<QString> socketPath(const QString& dataFolder);

// How long a later start waits. The limits only end a wait that would never end.
struct Timing {
    int reachMs = 15000;  // for the lock's holder to listen: it takes the lock before it can
    int answerMs = 60000; // for its answer, which waits for its window's start-up
    int retryMs = 100;    // between tries to reach it
    // How old a lock that names no process must be before it counts as left over: a holder
    // makes its lock file empty and writes its name into it a moment later.
    int namelessGraceMs = 2000;
};

// Which lock file a user was shown: it is removed only while it is still that one.
struct LockIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray bytes;
    bool operator==(const LockIdentity&) const = default;
};

// A windowed start's claim on the data folder.
struct Claim {
    enum class Kind {
        holder,      // this process holds the lock: it opens the catalogue
        handedOver,  // the running process answered `outcome`
        unreachable, // the lock is held (by `holderPid`, 0 when it names none) and no one answered
        foreign,     // the lock was written on `holderHost`, `lockedAt`: the user decides
        failed,      // no lock could be had: `error` says why
    };
    Kind kind = Kind::failed;
    std::unique_ptr<QLockFile> lock; // held, for `holder`: released when destroyed
    QString socketPath;              // for `holder`: where to listen (as its lock says)
    Outcome outcome = Outcome::busy;
    qint64 holderPid = 0;
    QString holderHost; // the holder's computer, for `foreign`
    QDateTime lockedAt; // when the lock was last written, for `foreign`
    LockIdentity shownLock;
    QString error;

    Claim();
    Claim(Claim&&) noexcept;
    Claim& operator=(Claim&&) noexcept;
    ~Claim();

    // What a holder keeps beside its lock until it lets go (what records its socket's place,
    // and a folder made for the socket).
    struct Kept;
    std::unique_ptr<Kept> kept;
};

// Writes one line for the user while a later start waits (standard error).
using Notice = std::function<void(const QString& line)>;

// Takes the lock in `dataFolder` (making the folder when missing), or hands `request` to the
// process that holds it. `takeOver`: a lock written on another computer that the user chose
// to open the catalogue over, removed when it is still that lock. Blocks; needs no
// application object.
Claim claim(const QString& dataFolder, const Request& request, const Timing& timing = {},
            const std::optional<LockIdentity>& takeOver = std::nullopt, const Notice& notice = {});

// What a start that does not hold the lock prints and exits with.
struct Ending {
    int status = 1;
    bool standardError = true;
    QString line;
};
std::optional<Ending> ending(const Claim& claim, const QString& dataFolder); // nothing for a holder
// "The catalogue in “<folder>” is in use by process N, which did not answer; nothing was
// changed. Its lock is “<folder>/catalog.lock”." (by "a process" when the lock names none)
QString unreachableMessage(const QString& dataFolder, qint64 pid);
// "The catalogue in “<folder>” was locked 30 days ago by process N on “<computer>”; nothing was
// changed. If Tovlin no longer runs there, remove “<lock>” and start again."
QString foreignMessage(const QString& dataFolder, const Claim& claim, const QDateTime& now);
// "Tovlin can't lock the catalogue in “<folder>” (<why>); nothing was changed."
QString lockFailedMessage(const QString& dataFolder, const QString& why);
// "less than a minute", "1 minute", "5 hours", "30 days": how long ago `then` was.
QString age(const QDateTime& then, const QDateTime& now);

// The question a start asks before it opens a catalogue locked on another computer.
struct ForeignQuestion {
    QString title;   // "Open the catalogue here anyway?"
    QString message; // names the computer, the process, the lock's age and the lock file
    QString openTitle;
    QString quitTitle;
};
ForeignQuestion foreignQuestion(const QString& dataFolder, const Claim& claim, const QDateTime& now);

// The running process's side: it listens once it holds the lock and hands every request to
// its handler, which answers it (at once or later) through the Answer it is given.
class Server final : public QObject {
    Q_OBJECT
public:
    // Answers one request; does nothing once the asking process has gone, since it has told
    // its user that nothing was changed.
    class Answer {
    public:
        explicit Answer(QLocalSocket* socket);
        bool stillAsked() const;
        void operator()(Outcome outcome) const;
        // Tells the asking process that its request waits for the user's answer to a
        // question; it then waits for as long as that takes.
        void waiting() const;

    private:
        QPointer<QLocalSocket> m_socket;
    };
    using Handler = std::function<void(const Request& request, const Answer& answer)>;

    // What keeps other local processes of this user from wearing the server down.
    struct Limits {
        int requestMs = 5000; // a connection that has not sent its whole request by then is closed
        int connections = 32; // connections open at once; a later one is closed at once
        int checkMs = 2000;   // how often it makes sure it still listens where it should
    };

    explicit Server(Handler handler, QObject* parent = nullptr);
    Server(Handler handler, Limits limits, QObject* parent = nullptr);
    ~Server() override;

    // Listens at `socketPath`, replacing a socket that a dead holder of the lock left there:
    // only for the lock's holder. From then on it listens there again whenever it has stopped
    // (its socket removed, or the server closed by a failed accept).
    Result<void> listen(const QString& socketPath);

Q_SIGNALS:
    // It stopped listening and could not listen again (said once until it listens again).
    void cannotListen(const QString& why);

private:
    void accept();
    void read(QLocalSocket* socket);
    void keepListening();
    Result<void> listenAgain();

    Handler m_handler;
    Limits m_limits;
    QLocalServer m_server;
    QTimer m_check;
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_lost = false;
};

} // namespace pellimor::SingleInstance
