/*
 * Checks FileTimes on a file and on a link to it: modified and modifiedSeconds read the item at
 * the path without following a link, keep milliseconds as a fraction of a second, and give no
 * value for a missing path. created is checked only where the file system reports a birth time.
 */
#include "Support/Time.h"
#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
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
    // 250 ms past a whole second, which reads back below as the .25.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1704067200250, Qt::UTC);
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    ASSERT_EQ(::symlink("clip.mov", QFile::encodeName(dir.filePath("link.mov")).constData()), 0);

    EXPECT_EQ(FileTimes::modified(file), when);
    EXPECT_DOUBLE_EQ(*FileTimes::modifiedSeconds(file), 1704067200.25);
    EXPECT_NE(FileTimes::modified(dir.filePath("link.mov")), when);
    EXPECT_FALSE(FileTimes::modified(dir.filePath("missing")).has_value());
    EXPECT_FALSE(FileTimes::created(dir.filePath("missing")).has_value());
    // Where the file system keeps birth times, a new file was born about now.
    if (const auto born = FileTimes::created(file)) {
        EXPECT_LT(qAbs(born->secsTo(QDateTime::currentDateTimeUtc())), 600);
    }
}
