/*
 * Derives a UTC-stamped side name for a file and renames the file to it, giving up when anything
 * already stands at that name.
 */
#include "Support/KeptAside.h"

#include <QDir>
#include <QFileInfo>

namespace pellimor::KeptAside {

QString name(const QString& file, const QDateTime& at) {
    return file + QStringLiteral(".unreadable-") +
           at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

std::optional<QString> move(const QString& file) {
    const QString target = name(file, QDateTime::currentDateTimeUtc());
    const QFileInfo targetInfo(target);
    // exists() follows links, so isSymLink() also catches a link whose target is gone.
    if (targetInfo.exists() || targetInfo.isSymLink())
        return std::nullopt;
    if (!QDir().rename(file, target))
        return std::nullopt;
    return target;
}

} // namespace pellimor::KeptAside
