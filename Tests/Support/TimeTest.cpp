/*
 * Checks the file-time and ISO-text helpers against files and date-times built on the spot.
 * Modification and birth times are read from the named item itself and come back as optionals,
 * empty when nothing is there. UTC text is built from whole seconds with a trailing Z, rounding
 * down even before the epoch.
 */
#include "Support/Time.h"

#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellimor;

TEST(FileTimes, ReadsTheItemItselfNotWhatALinkPointsTo) {
    const QDir dir(test::TestEnv::freshDir("filetimes"));
    const QString file = dir.filePath("clip.mov");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();
    // 250 milliseconds past a whole second, so the seconds reading below must keep the fraction as
    // .25 rather than truncate it.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1704067200250, Qt::UTC);
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    // The relative link is made after the file's time was set, so its own time is its creation
    // moment; only reading through the link would give `when`.
    ASSERT_EQ(::symlink("clip.mov", QFile::encodeName(dir.filePath("link.mov")).constData()), 0);

    EXPECT_EQ(FileTimes::modified(file), when);
    EXPECT_DOUBLE_EQ(*FileTimes::modifiedSeconds(file), 1704067200.25);
    EXPECT_NE(FileTimes::modified(dir.filePath("link.mov")), when);
    // A name with nothing behind it gives an empty optional rather than an invalid date-time, for
    // both kinds of time.
    EXPECT_FALSE(FileTimes::modified(dir.filePath("missing")).has_value());
    EXPECT_FALSE(FileTimes::created(dir.filePath("missing")).has_value());
    // Where the file system keeps birth times, a new file was born about now.
    if (const auto born = FileTimes::created(file)) {
        EXPECT_LT(qAbs(born->secsTo(QDateTime::currentDateTimeUtc())), 600);
    }
}

TEST(IsoTime, UtcWholeSecondsWithZ) {
    const QDateTime utc(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
    EXPECT_EQ(IsoTime::utc(utc), "2025-03-01T09:30:00Z");
    // Another offset is converted to UTC.
    const QDateTime berlin(QDate(2025, 3, 1), QTime(10, 30, 0), QTimeZone(3600));
    // 10:30 at one hour east of UTC is 09:30 in UTC, so both inputs must give the same text.
    EXPECT_EQ(IsoTime::utc(berlin), "2025-03-01T09:30:00Z");
    // Fractions are dropped, never rounded up to the next second.
    EXPECT_EQ(IsoTime::utc(utc.addMSecs(999)), "2025-03-01T09:30:00Z");
    // Also before 1970, where the second count is negative.
    EXPECT_EQ(IsoTime::utc(QDateTime::fromMSecsSinceEpoch(-500, Qt::UTC)), "1969-12-31T23:59:59Z");
    // An invalid date-time gives empty text rather than some placeholder date.
    EXPECT_EQ(IsoTime::utc(QDateTime()), "");
}

TEST(IsoTime, NowIsTheCurrentSecond) {
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QString text = IsoTime::now();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // Twenty characters is the YYYY-MM-DDTHH:MM:SSZ form: 10 for the date, the T, 8 for the time
    // and the Z; a fraction or an offset would make it longer.
    ASSERT_EQ(text.size(), 20) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u'Z'));
    const qint64 secs = QDateTime::fromString(text, Qt::ISODate).toSecsSinceEpoch();
    // Readings taken just before and just after let the call fall on either side of a second
    // boundary without a false failure.
    EXPECT_GE(secs, before);
    EXPECT_LE(secs, after);
}
