/*
 * Gives the file system's facts (type, device, inode, mount, size, times) for an item without
 * following a link, and holds folders open by descriptor so that later steps act on the folder
 * that was opened, not on whatever its path now names. Every way of opening (open, child, parent,
 * descend) ends in adopt, which checks the new descriptor with statx and keeps the result as the
 * folder's facts, or records an errno and closes it. A folder that failed to open passes its error
 * on to any folder opened from it, so a chain of steps reports the first failure. Listing reads
 * through a descriptor of its own.
 */
#include "Support/OpenFolder.h"

#include "Support/FileCopy.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace pellimor {

namespace {

// The mount id is asked for, but the kernel may leave it out; fromStatx checks stx_mask before
// using it.
constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_MNT_ID;

ItemFacts fromStatx(const struct statx& x) {
    ItemFacts facts;
    facts.mode = x.stx_mode;
    facts.device = makedev(x.stx_dev_major, x.stx_dev_minor);
    facts.inode = x.stx_ino;
    // 0 means the kernel did not report a mount id, and isMountedInside then does not compare ids.
    facts.mountId = (x.stx_mask & STATX_MNT_ID) ? x.stx_mnt_id : 0;
    // True only when the kernel both supports the attribute (mask) and sets it for this item.
    facts.mountRoot =
        (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (x.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    facts.size = qint64(x.stx_size);
    // stx_blocks counts 512-byte units whatever the file system's block size: 8 blocks give 4096
    // bytes.
    facts.allocated = qint64(x.stx_blocks) * 512;
    facts.links = x.stx_nlink;
    // For example, 2 s and 500 ns give 2'000'000'500.
    facts.modifiedNanoseconds = qint64(x.stx_mtime.tv_sec) * 1'000'000'000 + x.stx_mtime.tv_nsec;
    return facts;
}

std::optional<ItemFacts> statxAt(int folderFd, const char* name, int flags) {
    struct statx x {};
    // AT_NO_AUTOMOUNT keeps a look at an automount point from mounting it.
    if (::statx(folderFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &x) != 0)
        return std::nullopt;
    return fromStatx(x);
}

} // namespace

bool ItemFacts::isFolder() const {
    return S_ISDIR(mode);
}

bool ItemFacts::isRegularFile() const {
    return S_ISREG(mode);
}

bool ItemFacts::isLink() const {
    return S_ISLNK(mode);
}

bool ItemFacts::sameItem(const ItemFacts& other) const {
    return device == other.device && inode == other.inode;
}

bool ItemFacts::isMountedInside(const ItemFacts& parent) const {
    // A different device or a mount top settles it; otherwise the ids are compared only when both
    // are known, so an unknown id counts as the same mount.
    if (device != parent.device || mountRoot)
        return true;
    return mountId != 0 && parent.mountId != 0 && mountId != parent.mountId;
}

std::optional<ItemFacts> itemFactsAt(int folderFd, const QByteArray& name) {
    // A NUL would cut the name short at constData(), so such a name is refused like an empty one.
    if (name.isEmpty() || name.contains('\0')) {
        errno = EINVAL;
        return std::nullopt;
    }
    return statxAt(folderFd, name.constData(), 0);
}

std::optional<ItemFacts> descriptorFacts(int fd) {
    // With AT_EMPTY_PATH and an empty name, statx describes the descriptor itself.
    return statxAt(fd, "", AT_EMPTY_PATH);
}

bool isSingleName(QStringView name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

bool isSingleName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

OpenFolder::~OpenFolder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_facts(other.m_facts) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    // Without this check, a self-move would close its own descriptor and then keep it.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_facts = other.m_facts;
    }
    return *this;
}

OpenFolder OpenFolder::adopt(int fd, int error) {
    OpenFolder folder;
    if (fd < 0) {
        // A failed folder always carries a nonzero error, EIO when the caller had none.
        folder.m_error = error ? error : EIO;
        return folder;
    }
    const std::optional<ItemFacts> facts = descriptorFacts(fd);
    if (!facts) {
        // The descriptor is not kept, so it is closed here.
        folder.m_error = errno ? errno : EIO;
        ::close(fd);
        return folder;
    }
    folder.m_fd = fd;
    folder.m_facts = *facts;
    return folder;
}

OpenFolder OpenFolder::open(const QByteArray& path, LastLink last) {
    if (path.isEmpty() || path.contains('\0'))
        return adopt(-1, EINVAL);
    // O_NOFOLLOW concerns only the last component; links earlier in the path are still followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (last == LastLink::refused ? O_NOFOLLOW : 0);
    const int fd = ::open(path.constData(), flags);
    return adopt(fd, fd < 0 ? errno : 0);
}

OpenFolder OpenFolder::open(const QString& path, LastLink last) {
    if (path.contains(QChar(0)))
        return adopt(-1, EINVAL);
    return open(QFile::encodeName(path), last);
}

OpenFolder OpenFolder::child(const QByteArray& name) const {
    // A folder that failed passes on its own error, so a chain of child calls reports the first
    // failure.
    if (m_fd < 0)
        return adopt(-1, m_error ? m_error : EBADF);
    if (!isSingleName(name))
        return adopt(-1, EINVAL);
    const int fd = ::openat(m_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return adopt(fd, fd < 0 ? errno : 0);
}

OpenFolder OpenFolder::descend(const QByteArray& relative) const {
    if (m_fd < 0)
        return adopt(-1, m_error ? m_error : EBADF);
    if (relative.contains('\0'))
        return adopt(-1, EINVAL);
    // A duplicate, so that replacing current at each step never closes this folder's descriptor.
    const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    OpenFolder current = adopt(copy, copy < 0 ? errno : 0);
    // For example "a//b/" splits into "a", "", "b" and "", and opens a, then b.
    for (const QByteArray& piece : relative.split('/')) {
        if (piece.isEmpty())
            continue;
        // After a failed step, current keeps that step's error.
        if (!current)
            break;
        current = current.child(piece);
    }
    return current;
}

QString OpenFolder::errorText() const {
    return m_error ? FileCopy::errorText(m_error) : QString();
}

std::optional<ItemFacts> OpenFolder::entryFacts(const QByteArray& name) const {
    if (m_fd < 0) {
        errno = EBADF;
        return std::nullopt;
    }
    return itemFactsAt(m_fd, name);
}

int OpenFolder::eachName(const std::function<void(const QByteArray& name)>& each) const {
    if (m_fd < 0)
        return m_error ? m_error : EBADF;
    // A description of its own rather than a copy of this one, which would share (and move)
    // the folder's reading position.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // On success the DIR owns fd and closedir closes it; on failure it is still ours to close.
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int error = 0;
    while (true) {
        // readdir returns null both at the end and on error; only errno, cleared first, tells the
        // two apart.
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            error = errno;
            break;
        }
        // Copied at once, since the next readdir may reuse the entry.
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            each(name);
    }
    ::closedir(listing);
    return error;
}

int OpenFolder::names(std::vector<QByteArray>& into) const {
    // Appends to whatever into already holds.
    return eachName([&into](const QByteArray& name) { into.push_back(name); });
}

std::vector<QByteArray> OpenFolder::names() const {
    std::vector<QByteArray> found;
    // The error is dropped; found holds the names read before any failure.
    names(found);
    return found;
}

OpenFolder OpenFolder::parent() const {
    if (m_fd < 0)
        return adopt(-1, m_error ? m_error : EBADF);
    // Opened through the descriptor's own "..", so a rename of the path does not change which
    // folder is reached.
    const int fd = ::openat(m_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return adopt(fd, fd < 0 ? errno : 0);
}

} // namespace pellimor
