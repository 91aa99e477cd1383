/*
 * Holds the fixed list of column identifiers and the defaults built on it. Cell alignment is
 * derived from that list together with the user's saved arrangement, which ColumnLayout reads.
 */
#include "Browser/BrowserColumns.h"

#include "App/ColumnLayout.h"

namespace pellimor::BrowserColumns {

const QStringList& declared() {
    // Built once and returned by reference; its order is the order that lastVisible and the column
    // list walk.
    static const QStringList ids{
        QStringLiteral("name"),        QStringLiteral("fcp"),          QStringLiteral("details"),
        QStringLiteral("modified"),    QStringLiteral("size"),         QStringLiteral("bar"),
        QStringLiteral("optimized"),   QStringLiteral("proxy"),        QStringLiteral("render"),
        QStringLiteral("reclaimable"), QStringLiteral("missingFiles"), QStringLiteral("missingPlugins"),
        QStringLiteral("alerts"),
    };
    return ids;
}

const QSet<QString>& hiddenByDefault() {
    static const QSet<QString> ids{QStringLiteral("optimized"), QStringLiteral("proxy"),
                                   QStringLiteral("render")};
    return ids;
}

Alignment fillAlignment(const QString& column, const QJsonObject& customization) {
    // These byte columns trail no matter where they stand, so their figures line up by their last
    // digit.
    static const QSet<QString> bytes{QStringLiteral("size"), QStringLiteral("optimized"),
                                     QStringLiteral("proxy"), QStringLiteral("render"),
                                     QStringLiteral("reclaimable")};
    if (bytes.contains(column))
        return Alignment::trailing;
    // Checked on every call against the given arrangement, so hiding or moving a column changes
    // which column fills to the right.
    return ColumnLayout::lastVisible(customization, declared(), hiddenByDefault()) == column
               ? Alignment::trailing
               : Alignment::leading;
}

} // namespace pellimor::BrowserColumns
