/*
 * Picks the date a row shows and decides whether a date counts as known, against fixed dates built
 * once on first use.
 */
#include "Catalogue/Records/RowDate.h"

namespace pellimor::RowDate {

QDateTime distantPast() {
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

QDateTime pick(const std::optional<QDateTime>& created, const std::optional<QDateTime>& modified,
               const QString& dateMode) {
    // Any other dateMode, an empty one included, picks the modification date.
    const std::optional<QDateTime>& chosen = dateMode == QLatin1StringView("created") ? created : modified;
    return chosen && chosen->isValid() ? *chosen : distantPast();
}

bool isAfterEpoch(const QDateTime& date) {
    static const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    // The epoch itself is not after itself, so it reads as unknown.
    return date.isValid() && date > epoch;
}

} // namespace pellimor::RowDate
