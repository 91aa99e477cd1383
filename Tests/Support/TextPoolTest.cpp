#include "Support/TextPool.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>
#include <iterator>

using namespace pellimor;

namespace {

QString pooled(TextPool& pool, const QByteArray& utf8) {
    return pool.internUtf8(utf8.constData(), utf8.size());
}

} // namespace

// What the pool hands out reads exactly as QString::fromUtf8 reads the same bytes, whatever
// path the bytes take through it, and equal texts come back in one buffer.
TEST(TextPool, TextsReadAsFromUtf8AndEqualOnesShareABuffer) {
    const struct {
        const char* what;
        QByteArray utf8;
    } cases[] = {
        {"ASCII", "Drive 1"},
        {"accented, composed", "Z\xC3\xBCrich"},
        {"accented, decomposed", "Zu\xCC\x88rich"},
        {"a byte-order mark first, which is part of the text", "\xEF\xBB\xBFtag"},
        {"ASCII, then letters beyond it", "Take 3 \xE2\x80\x93 Caf\xC3\xA9"},
        {"a NUL inside", QByteArray("a\0b", 3)},
        {"a letter beyond the BMP", "clip \xF0\x9F\x8E\xAC"},
    };
    TextPool pool;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString expected = QString::fromUtf8(c.utf8);
        const QString first = pooled(pool, c.utf8);
        EXPECT_EQ(first, expected);
        EXPECT_EQ(first.size(), expected.size());
        const QString again = pooled(pool, c.utf8);
        EXPECT_EQ(again.constData(), first.constData());
        // A text handed in as a QString joins the same run.
        EXPECT_EQ(pool.intern(QString(expected)).constData(), first.constData());
    }
    EXPECT_EQ(pool.size(), qsizetype(std::size(cases)));

    // Texts that differ, even only in their length, never share.
    EXPECT_NE(pooled(pool, "Drive").constData(), pooled(pool, "Drive 1").constData());
    // Empty text is as fromUtf8 gives it, and is not held.
    EXPECT_EQ(pooled(pool, QByteArray("")).isNull(), QString::fromUtf8("", 0).isNull());
    EXPECT_TRUE(pool.intern(QString()).isNull());
    EXPECT_EQ(pool.size(), qsizetype(std::size(cases)) + 1);
}

TEST(TextPool, EqualListsAndMapsShareAndUnequalOnesDoNot) {
    TextPool pool;
    const QList<QString> roles{QStringLiteral("Dialogue"), QStringLiteral("Music")};
    const QList<QString> first = pool.intern(QList<QString>(roles.cbegin(), roles.cend()));
    const QList<QString> equal = pool.intern(QList<QString>(roles.cbegin(), roles.cend()));
    EXPECT_TRUE(equal.isSharedWith(first));
    const QList<QString> reordered = pool.intern(QList<QString>{roles.at(1), roles.at(0)});
    EXPECT_FALSE(reordered.isSharedWith(first));

    const QMap<QString, qint64> counts{{QStringLiteral("mov"), 3}, {QStringLiteral("wav"), 1}};
    const QMap<QString, qint64> firstMap = pool.intern(QMap<QString, qint64>(counts.toStdMap()));
    EXPECT_TRUE(pool.intern(QMap<QString, qint64>(counts.toStdMap())).isSharedWith(firstMap));
    // The same keys with another count are another map.
    QMap<QString, qint64> other(counts.toStdMap());
    other[QStringLiteral("wav")] = 2;
    EXPECT_FALSE(pool.intern(other).isSharedWith(firstMap));
    EXPECT_EQ(firstMap, counts);

    // A copy changed later leaves the pooled one, and every other holder, as they were.
    QList<QString> changed = equal;
    changed.append(QStringLiteral("Effects"));
    EXPECT_EQ(first, roles);
    EXPECT_TRUE(pool.intern(QList<QString>(roles.cbegin(), roles.cend())).isSharedWith(first));
}
