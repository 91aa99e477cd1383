#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Times: those a file system keeps for an item, and a moment written as ISO 8601 text.

// Times of a file or folder straight from the file system. Symbolic links are not followed:
// the times are those of the item itself.
namespace pellimor::FileTimes {

// The birth time where the file system records it (statx); nothing where it does not.
std::optional<QDateTime> created(const QString& path);
// The content modification time (st_mtime), to the nanosecond the file system keeps.
std::optional<QDateTime> modified(const QString& path);
// The same as seconds since 1970 with the fraction kept; nothing when it cannot be read.
std::optional<double> modifiedSeconds(const QString& path);

} // namespace pellimor::FileTimes

namespace pellimor::IsoTime {

// ISO 8601 internet date-time in UTC with whole seconds, e.g. "2025-03-01T09:30:00Z".
// Fractions of a second are dropped (the time is rounded down to its second), as the logs
// and reports show them. An invalid date gives an empty text.
QString utc(const QDateTime& time);

// The same for the current moment.
QString now();

} // namespace pellimor::IsoTime
