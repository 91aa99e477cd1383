// Copies between folders held open: they land in the folders that were opened whatever became
// of their paths, never write through a link at the target's name, never take a name with more
// than one component, and a copy that fails leaves nothing in the folder it was written to.

#include "Support/FileCopy.h"

#include "Support/OpenFolder.h"
#include "Tests/Fakes/FileSizeLimit.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace pellimor;
using test::TestEnv;

namespace {

// Gives the byte form of a path for the raw rename calls.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Joins a name onto a folder path with the separator QDir needs.
QString in(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

} // namespace

TEST(FileCopy, aCopyBetweenOpenFoldersLandsInTheFoldersOpenedEvenWhenTheirPathsNowLeadElsewhere) {
    const QString root = TestEnv::freshDir(QStringLiteral("copyat-swap"));
    const QString source = in(root, QStringLiteral("Source"));
    const QString target = in(root, QStringLiteral("Target"));
    const QString decoy = in(root, QStringLiteral("Decoy"));
    test::writeFile(in(source, QStringLiteral("a.plist")), "the real one");
    // The decoy has different content, so a copy read from the wrong folder would show up in the
    // text and size checks.
    test::writeFile(in(decoy, QStringLiteral("a.plist")), "a decoy of the same length");
    ASSERT_TRUE(QDir().mkpath(target));
    // Both folders are opened before their paths change, and these handles are what the copy
    // receives.
    const OpenFolder from = OpenFolder::open(source);
    const OpenFolder to = OpenFolder::open(target);
    ASSERT_TRUE(from && to);

    // Both paths swapped for links to the decoy after the folders were opened.
    ASSERT_EQ(
        ::rename(native(source).constData(), native(in(root, QStringLiteral("Source, moved"))).constData()),
        0);
    ASSERT_EQ(
        ::rename(native(target).constData(), native(in(root, QStringLiteral("Target, moved"))).constData()),
        0);
    // The old paths now lead to the decoy, so anything that resolved Source or Target by path
    // would reach the decoy.
    ASSERT_TRUE(QFile::link(decoy, source));
    ASSERT_TRUE(QFile::link(decoy, target));
    // Snapshot taken to show afterwards that the decoy gets no new file and no change.
    const QStringList decoyBefore = test::treeContents(decoy);

    // Only descriptors and single names are passed, so the paths play no part in the copy.
    const FileCopy::Outcome copied = FileCopy::copyAt(from.fd(), "a.plist", to.fd(), "b.plist");
    ASSERT_TRUE(copied.size) << copied.error.toStdString();
    // size is set on success and holds the byte count, which is 12 for the source's text.
    EXPECT_EQ(*copied.size, qint64(QByteArray("the real one").size()));
    EXPECT_EQ(test::readAll(in(root, QStringLiteral("Target, moved/b.plist"))), "the real one");
    // The copy also carries over the source's modification time.
    EXPECT_EQ(QFileInfo(in(root, QStringLiteral("Target, moved/b.plist"))).lastModified(),
              QFileInfo(in(root, QStringLiteral("Source, moved/a.plist"))).lastModified());
    EXPECT_EQ(test::treeContents(decoy), decoyBefore);
}

TEST(FileCopy, aCopyBetweenOpenFoldersNeverWritesThroughALinkOrTakesAPath) {
    const QString root = TestEnv::freshDir(QStringLiteral("copyat-refusals"));
    const QString source = in(root, QStringLiteral("Source"));
    const QString target = in(root, QStringLiteral("Target"));
    const QString outside = in(root, QStringLiteral("Outside"));
    test::writeFile(in(source, QStringLiteral("a.plist")), "copy me");
    test::writeFile(in(outside, QStringLiteral("kept.plist")), "not to be written");
    ASSERT_TRUE(QDir().mkpath(target));
    // to-file links to an existing file outside, dangling links to a name that is not there yet,
    // and to-folder links to the whole Outside folder.
    ASSERT_TRUE(
        QFile::link(in(outside, QStringLiteral("kept.plist")), in(target, QStringLiteral("to-file"))));
    ASSERT_TRUE(
        QFile::link(in(outside, QStringLiteral("new.plist")), in(target, QStringLiteral("dangling"))));
    ASSERT_TRUE(QFile::link(outside, in(target, QStringLiteral("to-folder"))));
    // A source that is itself a link, for the copy to refuse to read through.
    ASSERT_TRUE(QFile::link(in(source, QStringLiteral("a.plist")), in(source, QStringLiteral("link.plist"))));
    const OpenFolder from = OpenFolder::open(source);
    const OpenFolder to = OpenFolder::open(target);
    ASSERT_TRUE(from && to);
    // Both sides are snapshotted so the test can show that no case wrote outside or left anything
    // in the target.
    const QStringList outsideBefore = test::treeContents(outside);
    const QStringList targetBefore = test::treeContents(target);

    // Each case carries its expected errno: EEXIST when anything, even a link, stands at the
    // target name; EINVAL for a name with a slash, an empty name or "."; ELOOP for a link as
    // source.
    const struct {
        const char* name;
        QByteArray from;
        QByteArray to;
        int error;
    } cases[] = {
        {"a link to a file at the target's name", "a.plist", "to-file", EEXIST},
        {"a link to nothing yet at the target's name", "a.plist", "dangling", EEXIST},
        {"a target name that goes through a link to a folder", "a.plist", "to-folder/new.plist", EINVAL},
        {"a source name that is a path", "../Source/a.plist", "b.plist", EINVAL},
        {"a source that is a link", "link.plist", "b.plist", ELOOP},
        {"an empty name", "a.plist", "", EINVAL},
        {"the folder itself", "a.plist", ".", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileCopy::Outcome copied = FileCopy::copyAt(from.fd(), c.from, to.fd(), c.to);
        // A failed copy has no size, and its message is exactly errorText of its code, so either
        // one can be relied on.
        EXPECT_FALSE(copied.size);
        EXPECT_EQ(copied.errorCode, c.error);
        EXPECT_EQ(copied.error, FileCopy::errorText(c.error));
    }
    EXPECT_EQ(test::treeContents(outside), outsideBefore);
    // The target still holds only its links, with no copy left beside them.
    EXPECT_EQ(test::treeContents(target), targetBefore);
}

TEST(FileCopy, aCopyBetweenOpenFoldersThatFailsHalfWayLeavesNothingInTheOpenFolder) {
    const QString root = TestEnv::freshDir(QStringLiteral("copyat-full"));
    const QString source = in(root, QStringLiteral("Source"));
    const QString target = in(root, QStringLiteral("Target"));
    // A 256 KB source is four times the 64 KB limit set below, so the write fails part way
    // through.
    test::writeFile(in(source, QStringLiteral("large.plist")), QByteArray(256 * 1024, 'x'));
    ASSERT_TRUE(QDir().mkpath(target));
    const OpenFolder from = OpenFolder::open(source);
    const OpenFolder to = OpenFolder::open(target);
    ASSERT_TRUE(from && to);
    // The target's path now names another folder, which must not get the removal either.
    ASSERT_EQ(
        ::rename(native(target).constData(), native(in(root, QStringLiteral("Target, moved"))).constData()),
        0);
    // writeFile creates a new folder at the old Target path, holding a file with the same name as
    // the copy.
    test::writeFile(in(target, QStringLiteral("copy.plist")), "someone else's file by that name");

    // Writes past 64 KB fail, as on a full disk.
    const FileCopy::Outcome copied = [&] {
        // Held inside the lambda, so it exists only around the one copy call.
        const test::FileSizeLimit limited(64 * 1024);
        return FileCopy::copyAt(from.fd(), "large.plist", to.fd(), "copy.plist");
    }();

    ASSERT_FALSE(copied.size);
    // EFBIG is the errno for a write past the process's file size limit.
    EXPECT_EQ(copied.errorCode, EFBIG);
    // The folder that was opened, now named Target, moved, is left with nothing, not even a
    // partial copy.
    EXPECT_EQ(
        QDir(in(root, QStringLiteral("Target, moved"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
    EXPECT_EQ(test::readAll(in(target, QStringLiteral("copy.plist"))), "someone else's file by that name");
}

TEST(FileCopy, aRenameBetweenOpenFoldersNeverReplacesWhatStandsAtTheNewName) {
    const QString root = TestEnv::freshDir(QStringLiteral("rename-at"));
    const QString from = in(root, QStringLiteral("From"));
    const QString to = in(root, QStringLiteral("To"));
    test::writeFile(in(from, QStringLiteral("a.plist")), "moving");
    test::writeFile(in(to, QStringLiteral("file.plist")), "already here");
    test::writeFile(in(root, QStringLiteral("Outside/kept.plist")), "outside");
    ASSERT_TRUE(
        QFile::link(in(root, QStringLiteral("Outside/kept.plist")), in(to, QStringLiteral("link.plist"))));
    ASSERT_TRUE(
        QFile::link(in(root, QStringLiteral("Outside/none.plist")), in(to, QStringLiteral("dangling"))));
    const OpenFolder source = OpenFolder::open(from);
    const OpenFolder target = OpenFolder::open(to);
    ASSERT_TRUE(source && target);
    const QStringList before = test::treeContents(root);

    // The name is taken in three ways, by a plain file, a link to an existing file and a dangling
    // link, and all three count as taken.
    for (const char* taken : {"file.plist", "link.plist", "dangling"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(FileCopy::renameWithoutReplacing(source.fd(), "a.plist", target.fd(), taken), EEXIST);
    }
    // No refused rename moved or changed anything anywhere under root.
    EXPECT_EQ(test::treeContents(root), before);
    // A free name succeeds with 0 instead of an errno, and the file leaves its old folder.
    EXPECT_EQ(FileCopy::renameWithoutReplacing(source.fd(), "a.plist", target.fd(), "b.plist"), 0);
    EXPECT_EQ(test::readAll(in(to, QStringLiteral("b.plist"))), "moving");
    EXPECT_FALSE(QFileInfo::exists(in(from, QStringLiteral("a.plist"))));
}
