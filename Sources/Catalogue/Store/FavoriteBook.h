#pragma once

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

// The favourites of live libraries, at most five (the most recently marked stay).
namespace pellimor::FavoriteBook {

QMap<QString, QDateTime> trimmed(const QMap<QString, QDateTime>& favorites, const QSet<QString>& livePaths);

} // namespace pellimor::FavoriteBook
