/*
 * Reads an item's birth and modification times through statx without following a final link, and
 * writes moments as whole-second UTC ISO 8601 text. Each FileTimes function asks statItem for one
 * field and gives nothing unless the call succeeded and the kernel set that field's bit in
 * stx_mask.
 */
#include "Support/Time.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

namespace pellimor::FileTimes {

namespace {

std::optional<struct statx> statItem(const QString& path, unsigned int mask) {
    // An empty path gives nothing without asking the kernel.
    if (path.isEmpty())
        return std::nullopt;
    struct statx sx {};
    const QByteArray native = QFile::encodeName(path);
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        return std::nullopt;
    return sx;
}

QDateTime toDate(const struct statx_timestamp& t) {
    // Nanoseconds are cut to milliseconds, so a tv_nsec of 999999999 adds 999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

} // namespace

std::optional<QDateTime> created(const QString& path) {
    const auto sx = statItem(path, STATX_BTIME);
    // The call can succeed yet leave STATX_BTIME clear where the file system keeps no birth time.
    if (!sx || !(sx->stx_mask & STATX_BTIME))
        return std::nullopt;
    return toDate(sx->stx_btime);
}

std::optional<QDateTime> modified(const QString& path) {
    const auto sx = statItem(path, STATX_MTIME);
    if (!sx || !(sx->stx_mask & STATX_MTIME))
        return std::nullopt;
    return toDate(sx->stx_mtime);
}

std::optional<double> modifiedSeconds(const QString& path) {
    const auto sx = statItem(path, STATX_MTIME);
    if (!sx || !(sx->stx_mask & STATX_MTIME))
        return std::nullopt;
    return double(sx->stx_mtime.tv_sec) + double(sx->stx_mtime.tv_nsec) / 1e9;
}

} // namespace pellimor::FileTimes

namespace pellimor::IsoTime {

QString utc(const QDateTime& time) {
    if (!time.isValid())
        return {};
    // Round down, also before 1970: QDateTime::toSecsSinceEpoch() rounds towards zero, which
    // would write 23:59:59.5 on 31 December 1969 as the next second.
    const qint64 ms = time.toMSecsSinceEpoch();
    // For ms = -500: -500 / 1000 is 0 and -500 % 1000 is -500, so secs becomes -1.
    const qint64 secs = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate);
}

QString now() {
    return utc(QDateTime::currentDateTimeUtc());
}

} // namespace pellimor::IsoTime
