/*
 * Answers questions about the disk behind a mounted file system from what Linux exposes: a fixed
 * list classes mount types as networked, a folder of UUID links is matched against a device path
 * or a device number, and the sysfs tree is walked from a block device's folder, through
 * partitions and stacked devices, down to the physical disks. Their removable flag, USB bus and
 * card type decide whether the disk is built in. Paths are compared only after their links are
 * resolved, and anything unreadable gives nothing, never an error.
 */
#include "Platform/VolumeProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace pellimor::platform::VolumeProbe {

namespace {

// File systems whose data lives on another machine. FUSE mounts carry their helper's name
// after "fuse.".
const QSet<QByteArray>& networkTypes() {
    // Every entry is lowercase, to match the lowered type that isNetworkFileSystem looks up.
    static const QSet<QByteArray> types{
        "nfs",         "nfs4",     "cifs",      "smb3",        "smbfs",          "smb2",
        "afpfs",       "afp",      "ncpfs",     "ncp",         "sshfs",          "fuse.sshfs",
        "9p",          "ceph",     "fuse.ceph", "glusterfs",   "fuse.glusterfs", "davfs",
        "fuse.davfs2", "afs",      "lustre",    "fuse.rclone", "fuse.s3fs",      "fuse.gcsfuse",
        "beegfs",      "orangefs", "pvfs2",     "gpfs",        "coda",           "fuse.curlftpfs",
    };
    return types;
}

QString canonical(const QString& path) {
    // An empty path stays empty instead of resolving to the working directory; a path that does
    // not exist also gives empty.
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// The first line of a small sysfs attribute, trimmed; nothing when it cannot be read.
std::optional<QByteArray> attribute(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A bounded read of the first line; trimming drops the newline that sysfs ends its values
    // with.
    return file.readLine(256).trimmed();
}

bool attachedThroughUsb(const QString& diskFolder) {
    // The USB bus shows in a disk's sysfs path as a component "usb1", "usb2"...
    static const QRegularExpression usbBus(QStringLiteral("\\Ausb[0-9]+\\z"));
    // Each component is matched whole, so "usb1" counts but "usb1-port" or "myusb2" does not.
    const QStringList components = diskFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& component : components) {
        if (usbBus.match(component).hasMatch())
            return true;
    }
    return false;
}

std::optional<bool> internalAt(const QString& folder, int depth) {
    // Mapped devices stack a few levels at most; a deeper chain is a loop in a damaged tree.
    if (folder.isEmpty() || depth > 8)
        return std::nullopt;
    // A partition's folder holds a "partition" file and lies inside its disk's folder, so the disk
    // is the parent: ".../block/sda/sda1" becomes ".../block/sda".
    const QString disk =
        QFileInfo::exists(folder + QStringLiteral("/partition")) ? QFileInfo(folder).absolutePath() : folder;

    const QDir slaves(disk + QStringLiteral("/slaves"));
    const QStringList below =
        slaves.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // A stacked device is judged by all the devices below it: one external gives false, any
    // unknown gives nothing, and only all internal gives true.
    if (!below.isEmpty()) {
        bool unknown = false;
        for (const QString& name : below) {
            const std::optional<bool> answer = internalAt(canonical(slaves.filePath(name)), depth + 1);
            if (answer == false)
                return false;
            if (!answer)
                unknown = true;
        }
        return unknown ? std::nullopt : std::optional<bool>(true);
    }

    // Loop, RAM and other virtual devices have no physical disk to judge.
    if (disk.contains(QLatin1String("/devices/virtual/")))
        return std::nullopt;
    const std::optional<QByteArray> removable = attribute(disk + QStringLiteral("/removable"));
    if (!removable)
        return std::nullopt;
    // Removable or on a USB bus means external, whatever the other facts say.
    if (*removable == "1" || attachedThroughUsb(disk))
        return false;
    // SD cards report themselves as fixed; their card type says otherwise.
    if (attribute(disk + QStringLiteral("/device/type")) == QByteArray("SD"))
        return false;
    // A removable value other than "0" or "1" is not understood, so the answer is nothing.
    if (*removable == "0")
        return true;
    return std::nullopt;
}

} // namespace

bool isNetworkFileSystem(const QByteArray& type) {
    return networkTypes().contains(type.toLower());
}

std::optional<QString> uuidForDevice(const QString& byUuidFolder, const QString& device,
                                     std::optional<dev_t> number) {
    const QDir folder(byUuidFolder);
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // A device that is not an absolute path, such as "tmpfs", cannot be a node, so only the number
    // can find it.
    const QString target = device.startsWith(QLatin1Char('/')) ? canonical(device) : QString();
    if (!target.isEmpty()) {
        for (const QString& name : names) {
            if (canonical(folder.filePath(name)) == target)
                return name;
        }
    }
    // When no link resolves to the device path, each entry is followed and matched by the number
    // of the block device it reaches.
    if (number) {
        for (const QString& name : names) {
            struct stat info {};
            if (::stat(QFile::encodeName(folder.filePath(name)).constData(), &info) == 0 &&
                S_ISBLK(info.st_mode) && info.st_rdev == *number)
                return name;
        }
    }
    return std::nullopt;
}

std::optional<QString> blockFolder(const QString& sysRoot, const QString& device,
                                   std::optional<dev_t> number) {
    if (number) {
        // A number with major 8 and minor 1 looks for "<sysRoot>/dev/block/8:1".
        const QString byNumber =
            canonical(sysRoot + QStringLiteral("/dev/block/") + QString::number(major(*number)) +
                      QLatin1Char(':') + QString::number(minor(*number)));
        if (!byNumber.isEmpty())
            return byNumber;
    }
    if (!device.startsWith(QLatin1Char('/')))
        return std::nullopt; // "tmpfs", "server:/export" and the like name no block device
    const QString resolved = canonical(device);
    const QString name = QFileInfo(resolved.isEmpty() ? device : resolved).fileName();
    if (name.isEmpty())
        return std::nullopt;
    // "/dev/mapper/root" resolving to "/dev/dm-0" looks for "class/block/dm-0".
    const QString byName = canonical(sysRoot + QStringLiteral("/class/block/") + name);
    if (byName.isEmpty())
        return std::nullopt;
    return byName;
}

std::optional<bool> isInternalBlock(const QString& folder) {
    return internalAt(folder, 0);
}

} // namespace pellimor::platform::VolumeProbe
