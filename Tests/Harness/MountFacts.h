#pragma once

#include <QStorageInfo>
#include <QString>
#include <optional>
#include <string>

namespace pellimor::test {

// Why the system cannot tell anything of the file system `folder` lies on (its kind, its free
// space), or nothing when it can. In a build chroot or container whose root is not a mount of
// its own, the mount table names no mount that holds the folder; a test whose premise is those
// facts skips there with this reason.
inline std::optional<std::string> whyNoMountFacts(const QString& folder) {
    if (QStorageInfo(folder).isValid())
        return std::nullopt;
    return folder.toStdString() +
           " lies on no mount in this process's mount table (a chroot or container whose root is not a "
           "mount of its own?), so the system cannot tell its kind of file system or its free space";
}

} // namespace pellimor::test
