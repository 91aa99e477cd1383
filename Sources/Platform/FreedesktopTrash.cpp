#include "Platform/FreedesktopTrash.h"

#include "Platform/MountTable.h"
#include "Support/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pellimor::platform {

namespace {

constexpr int kNumberedNames = 99; // "clip.mov", "clip 2.mov", ... "clip 99.mov"
constexpr int kRandomNames = 8;    // then "clip 3fa9c2d1.mov" and the like
constexpr qsizetype kLongestExtension = 16;
const QByteArray kInfoSuffix = QByteArrayLiteral(".trashinfo");
const QByteArray kJournalName = QByteArrayLiteral(".tovlin-moving");
constexpr int kJournalOpenings = 8;
constexpr qint64 kLongestRecord = 64 * 1024;

QString systemText(int error) {
    return FileCopy::errorText(error);
}

QString quoted(const QByteArray& path) {
    return u'“' + QFile::decodeName(path) + u'”';
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return folder.endsWith('/') ? QByteArray(folder + name) : folder + '/' + name;
}

QString noTrash(const QString& reason) {
    return QStringLiteral("No Trash can be used for it (") + reason +
           QStringLiteral("), so it was left where it was.");
}

QString notRecorded(int error) {
    return QStringLiteral("Its record could not be written in the Trash (") + systemText(error) +
           QStringLiteral("), so it was left where it was.");
}

QString notMoved(int error) {
    return QStringLiteral("It could not be moved into the Trash (") + systemText(error) +
           QStringLiteral("), so it was left where it was.");
}

// Where a rename can reach: the same device, and the same mount where the kernel says (a bind
// mount of the same file system refuses renames from its other mounts).
bool sameMount(const ItemFacts& a, const ItemFacts& b) {
    return a.device == b.device && (a.mountId == 0 || b.mountId == 0 || a.mountId == b.mountId);
}

struct Location {
    OpenFolder trash; // the folder holding "files" and "info"
    OpenFolder files;
    OpenFolder info;
    QByteArray topdir; // empty for the home Trash
};

// The folder `name` inside `parent` (at `parentPath`, for messages), never through a link;
// made (0700) when missing and `make` is set.
Result<OpenFolder> trashFolder(const OpenFolder& parent, const QByteArray& parentPath, const QByteArray& name,
                               bool make) {
    const QByteArray place = joined(parentPath, name);
    OpenFolder folder = parent.child(name);
    if (!folder && folder.errorCode() == ENOENT && make) {
        if (::mkdirat(parent.fd(), name.constData(), 0700) != 0 && errno != EEXIST)
            return Failure{quoted(place) + QStringLiteral(": ") + systemText(errno)};
        folder = parent.child(name);
    }
    if (!folder) {
        const std::optional<ItemFacts> facts = parent.entryFacts(name);
        if (facts && facts->isLink())
            return Failure{quoted(place) + QStringLiteral(" is a link")};
        if (facts && !facts->isFolder())
            return Failure{quoted(place) + QStringLiteral(" is not a folder")};
        return Failure{quoted(place) + QStringLiteral(": ") + folder.errorText()};
    }
    return folder;
}

bool ownedBy(const OpenFolder& folder, uid_t uid) {
    struct stat facts {};
    return ::fstat(folder.fd(), &facts) == 0 && facts.st_uid == uid;
}

// "files" and "info" of the Trash folder `trash` (at `trashPath`), usable for an item in a
// folder with the facts `itemFolder`.
Result<Location> filesAndInfo(OpenFolder trash, const QByteArray& trashPath, const ItemFacts& itemFolder,
                              const QByteArray& topdir) {
    Result<OpenFolder> files = trashFolder(trash, trashPath, "files", true);
    if (!files)
        return Failure{files.error()};
    Result<OpenFolder> info = trashFolder(trash, trashPath, "info", true);
    if (!info)
        return Failure{info.error()};
    if (!sameMount(files->facts(), itemFolder))
        return Failure{quoted(joined(trashPath, "files")) + QStringLiteral(" lies on another drive")};
    return Location{std::move(trash), std::move(*files), std::move(*info), topdir};
}

Result<Location> homeTrash(const OpenFolder& dataHome, const QByteArray& dataPath,
                           const ItemFacts& itemFolder) {
    Result<OpenFolder> trash = trashFolder(dataHome, dataPath, "Trash", true);
    if (!trash)
        return Failure{noTrash(trash.error())};
    Result<Location> location = filesAndInfo(std::move(*trash), joined(dataPath, "Trash"), itemFolder, {});
    if (!location)
        return Failure{noTrash(location.error())};
    return location;
}

// "$topdir/.Trash/<uid>": only inside a real ".Trash" with the sticky bit, so no other user
// can have planted or replaced the user's folder there.
Result<Location> sharedTrash(const OpenFolder& topdir, const QByteArray& top, const ItemFacts& itemFolder,
                             uid_t uid) {
    Result<OpenFolder> shared = trashFolder(topdir, top, ".Trash", false);
    if (!shared)
        return Failure{shared.error()};
    const QByteArray sharedPath = joined(top, ".Trash");
    if (!(shared->facts().mode & S_ISVTX))
        return Failure{quoted(sharedPath) + QStringLiteral(" is not marked sticky")};
    const QByteArray user = QByteArray::number(uint(uid));
    Result<OpenFolder> own = trashFolder(*shared, sharedPath, user, true);
    if (!own)
        return Failure{own.error()};
    if (!ownedBy(*own, uid))
        return Failure{quoted(joined(sharedPath, user)) + QStringLiteral(" belongs to another user")};
    return filesAndInfo(std::move(*own), joined(sharedPath, user), itemFolder, top);
}

// "$topdir/.Trash-<uid>", made when missing; used only when it is a real folder of the user's.
Result<Location> userTrash(const OpenFolder& topdir, const QByteArray& top, const ItemFacts& itemFolder,
                           uid_t uid) {
    const QByteArray name = ".Trash-" + QByteArray::number(uint(uid));
    Result<OpenFolder> own = trashFolder(topdir, top, name, true);
    if (!own)
        return Failure{own.error()};
    if (!ownedBy(*own, uid))
        return Failure{quoted(joined(top, name)) + QStringLiteral(" belongs to another user")};
    return filesAndInfo(std::move(*own), joined(top, name), itemFolder, top);
}

Result<Location> driveTrash(const ItemFacts& itemFolder, uid_t uid) {
    if (itemFolder.mountId == 0)
        return Failure{noTrash(QStringLiteral("the system does not say which drive it lies on"))};
    const std::optional<QByteArray> top = MountTable::mountPointOf(itemFolder.mountId);
    if (!top || !top->startsWith('/'))
        return Failure{noTrash(QStringLiteral("its drive is not in the system’s table of mounts"))};
    // The mount point as the kernel lists it has no links on the way; one found there now was
    // put there since, and is not followed.
    const OpenFolder topdir = OpenFolder::open(QByteArray("/")).descend(*top);
    if (!topdir)
        return Failure{noTrash(quoted(*top) + QStringLiteral(": ") + topdir.errorText())};
    if (!sameMount(topdir.facts(), itemFolder))
        return Failure{noTrash(quoted(*top) + QStringLiteral(" is not the top of its drive"))};

    if (Result<Location> shared = sharedTrash(topdir, *top, itemFolder, uid))
        return shared;
    Result<Location> own = userTrash(topdir, *top, itemFolder, uid);
    if (!own)
        return Failure{noTrash(own.error())};
    return own;
}

Result<Location> locate(const OpenFolder& itemFolder, const FreedesktopTrash::Settings& settings) {
    const QByteArray dataPath = QFile::encodeName(QDir::cleanPath(settings.dataHome));
    if (dataPath.isEmpty() || !dataPath.startsWith('/'))
        return Failure{noTrash(QStringLiteral("there is no home folder for the Trash"))};
    (void)FileCopy::makeFolders(dataPath);
    // The data home is the user's own setting: a link on the way to it is the user's choice.
    const OpenFolder dataHome = OpenFolder::open(dataPath, OpenFolder::LastLink::followed);
    if (!dataHome)
        return Failure{noTrash(quoted(dataPath) + QStringLiteral(": ") + dataHome.errorText())};
    if (sameMount(dataHome.facts(), itemFolder.facts()))
        return homeTrash(dataHome, dataPath, itemFolder.facts());
    return driveTrash(itemFolder.facts(), settings.uid);
}

// What "Path=" records: the whole path, relative to $topdir for a drive's Trash.
QByteArray recordedPath(const QString& path, const QByteArray& topdir) {
    const QByteArray whole = QFile::encodeName(
        QDir::cleanPath(path.startsWith(u'/') ? path : QDir::current().absoluteFilePath(path)));
    if (topdir.isEmpty())
        return whole;
    const QByteArray prefix = topdir.endsWith('/') ? topdir : topdir + '/';
    return whole.startsWith(prefix) && whole.size() > prefix.size() ? whole.mid(prefix.size()) : whole;
}

// The record's "DeletionDate=": local time, without a zone.
QByteArray deletionDate(const QDateTime& deletedAt) {
    return deletedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1();
}

// A record for the path `encodedPath` (already percent-encoded).
QByteArray recordText(const QByteArray& encodedPath, const QByteArray& date) {
    return QByteArrayLiteral("[Trash Info]\nPath=") + encodedPath + QByteArrayLiteral("\nDeletionDate=") +
           date + '\n';
}

// The longest name both Trash folders take, less the info file's ending.
qsizetype nameRoom(const Location& location) {
    long longest = 255;
    for (const OpenFolder* folder : {&location.files, &location.info}) {
        const long limit = ::fpathconf(folder->fd(), _PC_NAME_MAX);
        if (limit > 0)
            longest = std::min(longest, limit);
    }
    return qsizetype(longest) - kInfoSuffix.size();
}

QByteArray suffix(int attempt) {
    if (attempt <= 1)
        return {};
    if (attempt <= kNumberedNames)
        return ' ' + QByteArray::number(attempt);
    return ' ' + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
}

// 0, or the errno of the write that failed.
int writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : ENOSPC;
        done += wrote;
    }
    return 0;
}

// The "Path=" value of the record `name` in the open folder `info`, as written (still
// percent-encoded); empty when it cannot be read.
QByteArray pathInRecord(const OpenFolder& info, const QByteArray& name) {
    const int fd = ::openat(info.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text;
    struct stat facts {};
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size <= kLongestRecord) {
        text.resize(qsizetype(facts.st_size));
        const ssize_t read = ::pread(fd, text.data(), size_t(text.size()), 0);
        text.truncate(read < 0 ? 0 : qsizetype(read));
    }
    ::close(fd);
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("Path="))
            return line.mid(5);
    }
    return {};
}

// The Trash's note of the records written for items that have not moved yet, a file at the top
// of the Trash beside "files" and "info": one line per record, "<device> <inode> <record>
// <path>", with the device and inode of the item, the record's name percent-encoded, and the
// record's "Path=" as written. Every line is written before its record is made. It is held
// locked for the whole of a call, so that no call takes for abandoned the records of another
// that is on its way, and removed when the call ends; lines found in it were left by a call
// that never ended.
class Journal {
public:
    explicit Journal(const Location& location) : m_location(location) { open(); }
    ~Journal() {
        if (m_fd < 0)
            return;
        // Removed before the lock goes, so the next call starts a journal of its own.
        if (m_locked)
            ::unlinkat(m_location.trash.fd(), kJournalName.constData(), 0);
        ::close(m_fd);
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // 0, or the errno that kept the journal from being opened.
    int error() const { return m_error; }

    // The line for the item `item` and its record `record` holding `path` ("Path=").
    static QByteArray line(const TrashItem& item, const QByteArray& record, const QByteArray& path) {
        return QByteArray::number(quint64(item.facts.device)) + ' ' +
               QByteArray::number(quint64(item.facts.inode)) + ' ' + record.toPercentEncoding() + ' ' + path +
               '\n';
    }

    // 0, or the errno of the write that failed.
    int note(const QByteArray& lines) const { return writeAll(m_fd, lines); }

    // Removes every record a call that never ended left without its item, as far as it can be
    // proved: the record is still the one written (its "Path=" as noted), nothing of its name
    // is in "files", and the item it names still stands at that path (its device and inode as
    // noted). Anything else stays as it is. Then the journal is emptied.
    void tidy() const {
        if (!m_locked)
            return;
        QByteArray text;
        struct stat facts {};
        if (::fstat(m_fd, &facts) != 0 || facts.st_size == 0)
            return;
        text.resize(qsizetype(facts.st_size));
        const ssize_t read = ::pread(m_fd, text.data(), size_t(text.size()), 0);
        text.truncate(read < 0 ? 0 : qsizetype(read));
        for (const QByteArray& line : text.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 4)
                continue;
            bool deviceRead = false;
            bool inodeRead = false;
            const quint64 device = fields.at(0).toULongLong(&deviceRead);
            const quint64 inode = fields.at(1).toULongLong(&inodeRead);
            const QByteArray record = QByteArray::fromPercentEncoding(fields.at(2));
            if (deviceRead && inodeRead && leftWithoutItem(record, fields.at(3), device, inode))
                ::unlinkat(m_location.info.fd(), record.constData(), 0);
        }
        if (::ftruncate(m_fd, 0) != 0)
            return;
    }

private:
    void open() {
        for (int attempt = 0; attempt < kJournalOpenings; ++attempt) {
            const int fd = ::openat(m_location.trash.fd(), kJournalName.constData(),
                                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (fd < 0) {
                m_error = errno;
                return;
            }
            struct stat facts {};
            if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
                m_error = S_ISDIR(facts.st_mode) ? EISDIR : EINVAL;
                ::close(fd);
                return;
            }
            int locked = 0;
            do {
                locked = ::flock(fd, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
            if (locked != 0) {
                // A file system without locks: the records go all the same, only nothing is
                // tidied, since a record without its item may be another call's on its way.
                m_fd = fd;
                return;
            }
            // The call that held it may have removed it meanwhile: then this lock guards nothing,
            // and the journal now at the name is the one to take.
            struct stat now {};
            if (::fstatat(m_location.trash.fd(), kJournalName.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == facts.st_dev && now.st_ino == facts.st_ino) {
                m_fd = fd;
                m_locked = true;
                return;
            }
            ::close(fd);
        }
        m_error = EBUSY;
    }

    bool leftWithoutItem(const QByteArray& record, const QByteArray& path, quint64 device,
                         quint64 inode) const {
        if (!isSingleName(record) || !record.endsWith(kInfoSuffix) || record.size() == kInfoSuffix.size())
            return false;
        const QByteArray item = record.left(record.size() - kInfoSuffix.size());
        if (itemFactsAt(m_location.files.fd(), item) || errno != ENOENT)
            return false;
        if (path.isEmpty() || pathInRecord(m_location.info, record) != path)
            return false;
        QByteArray place = QByteArray::fromPercentEncoding(path);
        if (!place.startsWith('/')) {
            if (m_location.topdir.isEmpty())
                return false;
            place = joined(m_location.topdir, place);
        }
        const std::optional<ItemFacts> standing = itemFactsAt(AT_FDCWD, place);
        return standing && quint64(standing->device) == device && quint64(standing->inode) == inode;
    }

    const Location& m_location;
    int m_fd = -1;
    int m_error = 0;
    bool m_locked = false;
};

QString everyNameTaken() {
    return QStringLiteral("The Trash holds other items under every name tried for it, so it was left "
                          "where it was.");
}

// One item of a call on its way into one Trash.
struct Pending {
    size_t index = 0; // in the call's items
    int attempt = 0;  // of the names tried for it: 1 is its own name
    QByteArray name;  // its name in "files"
    bool recorded = false;
};

// Moves the items `indices` of `items`, all bound for the Trash `trash`: each record written
// (a line in the journal first), the records synced together, then each item renamed. An item
// whose name turned out taken in "files" when it was renamed goes round again under its next
// name, with a record of its own synced before it moves.
void moveInto(const Location& trash, const std::vector<TrashItem>& items, const std::vector<size_t>& indices,
              const FreedesktopTrash::Settings& settings, std::vector<Result<void>>& results) {
    const Journal journal(trash);
    if (journal.error()) {
        for (const size_t index : indices)
            results[index] = Failure{notRecorded(journal.error())};
        return;
    }
    journal.tidy();
    const int infoFolder = trash.info.fd();
    const qsizetype room = nameRoom(trash);
    // What each record's "Path=" holds, percent-encoded; the date is the same for all.
    std::vector<QByteArray> paths(items.size());
    for (const size_t index : indices)
        paths[index] = recordedPath(items[index].path, trash.topdir).toPercentEncoding("/");
    const QByteArray deletedAt = deletionDate(settings.deletedAt);

    // The item's next name to try. Whether it is free is left to the record's exclusive creation
    // and the rename that replaces nothing, which must be asked in any case: looking first
    // cost a look-up for every item to spare one for the rare name that is taken.
    const auto nextName = [&](Pending& pending) {
        if (++pending.attempt > kNumberedNames + kRandomNames) {
            results[pending.index] = Failure{everyNameTaken()};
            return false;
        }
        pending.name = FreedesktopTrash::fittedName(items[pending.index].name, suffix(pending.attempt), room);
        if (pending.name.isEmpty()) {
            results[pending.index] = Failure{notMoved(ENAMETOOLONG)};
            return false;
        }
        return true;
    };
    const auto forget = [&](const Pending& pending) {
        ::unlinkat(infoFolder, QByteArray(pending.name + kInfoSuffix).constData(), 0);
    };
    const auto noteOf = [&](const Pending& pending) {
        return Journal::line(items[pending.index], pending.name + kInfoSuffix, paths[pending.index]);
    };
    // Makes the record under the item's name, or the next free one; false, with the item's
    // answer given, when none could be made.
    const auto record = [&](Pending& pending) {
        const QByteArray text = recordText(paths[pending.index], deletedAt);
        for (;;) {
            const QByteArray infoName = pending.name + kInfoSuffix;
            const int fd = ::openat(infoFolder, infoName.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                int error = writeAll(fd, text);
                if (::close(fd) != 0 && !error)
                    error = errno;
                if (!error)
                    return true;
                forget(pending);
                results[pending.index] = Failure{notRecorded(error)};
                return false;
            }
            if (errno != EEXIST) {
                results[pending.index] = Failure{notRecorded(errno)};
                return false;
            }
            if (!nextName(pending))
                return false;
            if (const int error = journal.note(noteOf(pending))) {
                results[pending.index] = Failure{notRecorded(error)};
                return false;
            }
        }
    };

    std::vector<Pending> round;
    for (const size_t index : indices)
        round.push_back(Pending{index, 0, {}, false});
    while (!round.empty()) {
        std::vector<Pending> named;
        QByteArray notes;
        for (Pending& pending : round) {
            if (!nextName(pending))
                continue;
            notes += noteOf(pending);
            named.push_back(pending);
        }
        if (const int error = journal.note(notes)) {
            for (const Pending& pending : named)
                results[pending.index] = Failure{notRecorded(error)};
            return;
        }
        bool anyRecorded = false;
        for (Pending& pending : named) {
            pending.recorded = record(pending);
            anyRecorded = anyRecorded || pending.recorded;
        }
        // Every record on the disk before any item moves: one sync for them all, where a sync
        // for each made a Trash of many items take a hundred times as long as deleting them.
        if (anyRecorded && ::syncfs(infoFolder) != 0) {
            const int error = errno;
            for (const Pending& pending : named) {
                if (!pending.recorded)
                    continue;
                forget(pending);
                results[pending.index] = Failure{notRecorded(error)};
            }
            return;
        }

        std::vector<Pending> again;
        for (Pending& pending : named) {
            if (!pending.recorded)
                continue;
            const TrashItem& item = items[pending.index];
            if (Result<void> still = checkStillTheItem(item); !still) {
                forget(pending);
                results[pending.index] = std::move(still);
                continue;
            }
            if (settings.beforeRename)
                settings.beforeRename();
            const int moved =
                FileCopy::renameWithoutReplacing(item.folder.fd(), item.name, trash.files.fd(), pending.name);
            if (moved == EEXIST) {
                forget(pending);
                pending.recorded = false;
                again.push_back(pending);
                continue;
            }
            if (moved) {
                forget(pending);
                results[pending.index] = Failure{notMoved(moved)};
                continue;
            }

            // What the rename took is what was checked, unless the entry was swapped in the
            // moment between: then the stranger goes back where it stood.
            const std::optional<ItemFacts> landed = itemFactsAt(trash.files.fd(), pending.name);
            if (landed && !landed->sameItem(item.facts)) {
                if (FileCopy::renameWithoutReplacing(trash.files.fd(), pending.name, item.folder.fd(),
                                                     item.name) == 0) {
                    forget(pending);
                    results[pending.index] = Failure{changedSinceChecked()};
                } else {
                    results[pending.index] = Failure{
                        QStringLiteral("It changed as it was being moved: what stood in its place "
                                       "went into the Trash instead, and can be put back from there.")};
                }
                continue;
            }
            results[pending.index] = {};
        }
        round = std::move(again);
    }
}

} // namespace

QByteArray FreedesktopTrash::fittedName(const QByteArray& name, const QByteArray& suffix,
                                        qsizetype maxBytes) {
    qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0 || name.size() - dot > kLongestExtension)
        dot = name.size();
    const QByteArray extension = name.mid(dot);
    QByteArray stem = name.left(dot);
    const qsizetype room = maxBytes - suffix.size() - extension.size();
    if (room < 1)
        return {};
    if (stem.size() > room) {
        qsizetype cut = room;
        // Never inside a character: back to the byte that starts the one cut off.
        while (cut > 0 && (uchar(stem.at(cut)) & 0xC0) == 0x80)
            --cut;
        if (cut == 0)
            return {};
        stem.truncate(cut);
    }
    return stem + suffix + extension;
}

QByteArray FreedesktopTrash::infoText(const QByteArray& path, const QDateTime& deletedAt) {
    return recordText(path.toPercentEncoding("/"), deletionDate(deletedAt));
}

Result<void> FreedesktopTrash::moveToTrash(const TrashItem& item, const Settings& settings) {
    std::vector<Result<void>> results = moveAllToTrash({item}, settings);
    return std::move(results.front());
}

std::vector<Result<void>> FreedesktopTrash::moveAllToTrash(const std::vector<TrashItem>& items,
                                                           const Settings& settings) {
    std::vector<Result<void>> results(items.size(), Result<void>(Failure{notMoved(EIO)}));
    // The items by the Trash they go to, found once for every mount they lie on.
    struct Group {
        dev_t device = 0;
        std::uint64_t mountId = 0;
        Result<Location> trash;
        std::vector<size_t> indices;
    };
    std::vector<Group> groups;
    for (size_t index = 0; index < items.size(); ++index) {
        const TrashItem& item = items[index];
        if (Result<void> still = checkStillTheItem(item); !still) {
            results[index] = std::move(still);
            continue;
        }
        const ItemFacts& folder = item.folder.facts();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.device == folder.device && g.mountId == folder.mountId;
        });
        if (group == groups.end()) {
            groups.push_back(Group{folder.device, folder.mountId, locate(item.folder, settings), {}});
            group = groups.end() - 1;
        }
        if (!group->trash)
            results[index] = Failure{group->trash.error()};
        else
            group->indices.push_back(index);
    }
    for (const Group& group : groups) {
        if (group.trash && !group.indices.empty())
            moveInto(*group.trash, items, group.indices, settings, results);
    }
    return results;
}

} // namespace pellimor::platform
