/*
 * Exercises DirectoryListing against real folders built with POSIX calls in a fresh test
 * directory. The tests cover which names a listing reports, how an undecodable name is shown, and
 * which entries may be folders. They also cover lookups through item, exists, modifiedSeconds,
 * self and entry for links, dangling links, unreadable folders and paths that cannot be opened. A
 * listing is opened either from a path or from another listing plus a name, and Links::notFollowed
 * refuses to open a link in the last component. The last test checks finderLess as a sort order
 * that does not depend on where entries start.
 */
#include "Support/DirectoryListing.h"

#include "Tests/Harness/TestEnv.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pellimor;

namespace {

using Entry = DirectoryListing::Entry;

// Gives the path as file-system bytes, so the raw POSIX calls below use the same bytes that the
// listing reads back as entry names.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Creates an empty file, or opens an existing one without truncating it. An ASSERT inside a void
// helper only returns from the helper, so a failure is reported but the calling test carries on.
void touch(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ::close(fd);
}

// Sets both access and modification time to seconds plus nanoseconds. AT_SYMLINK_NOFOLLOW stamps a
// link itself rather than its target, which the link tests need in order to tell the two times
// apart.
void setTime(const QByteArray& path, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.constData();
}

// Sorts the names because the listing keeps whatever order the file system returns, so the tests
// compare raw byte names as sets.
std::vector<QByteArray> sortedNames(const DirectoryListing& listing) {
    std::vector<QByteArray> names;
    for (const Entry& entry : listing.entries())
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Points into the listing's entries and is valid only while that listing lives. It gives nullptr
// when no entry has exactly these bytes, so the tests dereference it only for names they created.
const Entry* find(const DirectoryListing& listing, const QByteArray& name) {
    for (const Entry& entry : listing.entries())
        if (entry.name == name)
            return &entry;
    return nullptr;
}

} // namespace

TEST(DirectoryListing, ListsVisibleEntriesWithTheirBytesAndKinds) {
    const QByteArray dir = native(test::TestEnv::freshDir("listing-kinds"));
    ASSERT_EQ(::mkdir(QByteArray(dir + "/folder").constData(), 0755), 0);
    touch(dir + "/file");
    touch(dir + "/.hidden");
    ASSERT_EQ(::mkdir(QByteArray(dir + "/.hidden folder").constData(), 0755), 0);
    ASSERT_EQ(::symlink("folder", QByteArray(dir + "/link").constData()), 0);
    ASSERT_EQ(::mkfifo(QByteArray(dir + "/pipe").constData(), 0600), 0);
    touch(dir + "/bad\xff");

    const DirectoryListing listing(dir);
    // The dot-named file and folder are left out, while the link, the fifo and the undecodable
    // name are all listed.
    EXPECT_EQ(sortedNames(listing), (std::vector<QByteArray>{"bad\xff", "file", "folder", "link", "pipe"}));
    // The byte 0xff cannot be decoded, so the entry's text shows a replacement character while
    // name keeps the raw byte.
    EXPECT_EQ(find(listing, "bad\xff")->text, QStringLiteral("bad\uFFFD"));
    // Only what is surely no folder is marked so; where the file system does not say, an
    // entry may be one.
    EXPECT_TRUE(find(listing, "folder")->mayBeFolder);
    // A link to a folder also counts as a possible folder.
    EXPECT_TRUE(find(listing, "link")->mayBeFolder);
    // A fifo is known by its type not to be a folder.
    EXPECT_FALSE(find(listing, "pipe")->mayBeFolder);
}

TEST(DirectoryListing, ReadsFoldersLargerThanOneListingBuffer) {
    const QString dir = test::TestEnv::freshDir("listing-large");
    std::vector<QByteArray> expected;
    // Long names, so the listing needs many reads of the file system's records.
    for (int i = 0; i < 600; ++i) {
        // Each name is 128 to 130 bytes long, so the 600 names come to about 78,000 bytes in all.
        const QByteArray name = QByteArray("entry-") + QByteArray(120, 'x') + '-' + QByteArray::number(i);
        touch(native(dir) + '/' + name);
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    // Every one of the 600 names must come back exactly once, so a listing that stopped after its
    // first read would fail here.
    EXPECT_EQ(sortedNames(DirectoryListing(native(dir))), expected);
}

TEST(DirectoryListing, LooksUpItemsFromTheOpenFolder) {
    const QByteArray dir = native(test::TestEnv::freshDir("listing-lookup"));
    ASSERT_EQ(::mkdir(QByteArray(dir + "/target").constData(), 0755), 0);
    touch(dir + "/target/inner");
    // The 250000000 nanoseconds are the .25 in the expected 1733650000.25 seconds.
    setTime(dir + "/target/inner", 1733650000, 250000000);
    ASSERT_EQ(::symlink("target", QByteArray(dir + "/link").constData()), 0);
    // The link gets its own later, whole-second time, stamped without following it.
    setTime(dir + "/link", 1733650100, 0);
    ASSERT_EQ(::symlink("nothing", QByteArray(dir + "/dangling").constData()), 0);

    const DirectoryListing listing(dir);
    // A link is looked up as itself, and followed only when asked whether something is there.
    const auto link = listing.item("link");
    ASSERT_TRUE(link.has_value());
    EXPECT_TRUE(link->isLink);
    // The whole-second value shows that item read the link's own time, not its target's.
    EXPECT_EQ(link->modifiedSeconds, 1733650100.0);
    // A link in a middle component is still gone through, so this is inner's time, with the
    // fraction taken from its nanoseconds.
    EXPECT_EQ(listing.modifiedSeconds("link/inner"), 1733650000.25);
    EXPECT_FALSE(listing.item("target/inner")->isLink);
    EXPECT_TRUE(listing.exists("link/inner"));
    // A dangling link is an item because the link itself is there, but exists follows it and finds
    // nothing.
    EXPECT_TRUE(listing.item("dangling").has_value());
    EXPECT_FALSE(listing.exists("dangling"));
    // A missing name gives no value at all rather than a default one.
    EXPECT_FALSE(listing.item("missing").has_value());
    EXPECT_FALSE(listing.modifiedSeconds("missing").has_value());

    // A folder inside is opened from its parent, through a link like any path.
    const DirectoryListing inside(listing, "link");
    EXPECT_EQ(sortedNames(inside), std::vector<QByteArray>{"inner"});
    // Lookups in the inner listing are relative to the folder that listing opened.
    EXPECT_EQ(inside.modifiedSeconds("inner"), 1733650000.25);

    // Unless the walk asks not to go through a link: then a link opens nothing, a folder as usual.
    const DirectoryListing notThrough(listing, "link", DirectoryListing::Links::notFollowed);
    // Opening through the link is refused, so the listing is empty and its lookups reach nothing.
    EXPECT_TRUE(notThrough.entries().empty());
    EXPECT_FALSE(notThrough.exists("inner"));
    // A real folder opens the same way whether or not links are followed.
    const DirectoryListing folder(listing, "target", DirectoryListing::Links::notFollowed);
    EXPECT_EQ(sortedNames(folder), std::vector<QByteArray>{"inner"});
}

// A walk that opens a folder by its path without following a link learns the folder's own
// facts from the open folder, and what it holds by name from its listing.
TEST(DirectoryListing, TheOpenFolderGivesItsOwnFactsAndItsEntriesByName) {
    const QByteArray dir = native(test::TestEnv::freshDir("listing-self"));
    ASSERT_EQ(::mkdir(QByteArray(dir + "/folder").constData(), 0755), 0);
    touch(dir + "/folder/file");
    // The folder's time is set after its file is created, because creating an entry inside a
    // folder changes that folder's modification time.
    setTime(dir + "/folder", 1733650000, 500000000);
    ASSERT_EQ(::symlink("folder", QByteArray(dir + "/link").constData()), 0);

    const DirectoryListing folder(dir + "/folder", DirectoryListing::Links::notFollowed);
    ASSERT_TRUE(folder.isOpen());
    const auto self = folder.self();
    ASSERT_TRUE(self.has_value());
    EXPECT_TRUE(self->isFolder);
    EXPECT_FALSE(self->isFile);
    EXPECT_EQ(self->modifiedSeconds, 1733650000.5);
    // entry finds only a listed name and gives nullptr otherwise, while item looks the name up and
    // reports its kind.
    ASSERT_NE(folder.entry("file"), nullptr);
    EXPECT_EQ(folder.entry("file")->name, QByteArray("file"));
    EXPECT_EQ(folder.entry("missing"), nullptr);
    EXPECT_TRUE(folder.item("file")->isFile);

    // A link in the last component is not opened when asked not to be; followed, it is.
    const DirectoryListing notThrough(dir + "/link", DirectoryListing::Links::notFollowed);
    // With notFollowed, a link as the last component leaves the listing closed, with no self and
    // no entries.
    EXPECT_FALSE(notThrough.isOpen());
    EXPECT_FALSE(notThrough.self().has_value());
    EXPECT_TRUE(notThrough.entries().empty());
    // The default mode follows the link, so the same path lists the folder's file.
    const DirectoryListing through(dir + "/link");
    EXPECT_TRUE(through.isOpen());
    EXPECT_EQ(sortedNames(through), std::vector<QByteArray>{"file"});
    // A missing path also leaves the listing closed.
    EXPECT_FALSE(DirectoryListing(dir + "/missing").isOpen());
}

TEST(DirectoryListing, WhatCannotBeOpenedIsEmpty) {
    const QByteArray dir = native(test::TestEnv::freshDir("listing-missing"));
    touch(dir + "/file");
    // There are three ways to fail here: a missing path, a path that names a plain file, and an
    // empty path.
    for (const QByteArray& path : QByteArrayList{dir + "/missing", dir + "/file", QByteArray()}) {
        SCOPED_TRACE(path.constData());
        const DirectoryListing listing(path);
        EXPECT_TRUE(listing.entries().empty());
        // Once the folder is not open, item answers nothing for any name.
        EXPECT_FALSE(listing.item("anything").has_value());
        // Nothing below it is reached from elsewhere (such as the working directory).
        const DirectoryListing below(listing, "file");
        EXPECT_TRUE(below.entries().empty());
        EXPECT_FALSE(below.exists("."));
    }
}

TEST(DirectoryListing, AFolderThatCannotBeReadStillAnswersLookups) {
    // The superuser is not held back by the missing read permission, so the listing would not be
    // empty.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for the superuser";
    const QByteArray dir = native(test::TestEnv::freshDir("listing-unreadable"));
    ASSERT_EQ(::mkdir(QByteArray(dir + "/closed").constData(), 0755), 0);
    touch(dir + "/closed/inside");
    // Mode 0111 keeps search permission but removes read permission, so names cannot be listed yet
    // a known name inside can still be looked up.
    ASSERT_EQ(::chmod(QByteArray(dir + "/closed").constData(), 0111), 0);
    const DirectoryListing closed(dir + "/closed");
    EXPECT_TRUE(closed.entries().empty());
    EXPECT_TRUE(closed.item("inside").has_value());
    ::chmod(QByteArray(dir + "/closed").constData(), 0755);
}

TEST(DirectoryListing, FinderOrderWithByteOrderForTextsItCannotTellApart) {
    // Builds entries directly, with the text decoded from the name bytes and the third field set
    // to true, since only the order matters here.
    const auto entry = [](const QByteArray& name) { return Entry{name, QFile::decodeName(name), true}; };
    std::vector<Entry> entries{entry("Event 10"),
                               entry("b\xfe"),
                               entry("event 1"),
                               entry("Event 2"),
                               entry("b\xff"),
                               entry("B"),
                               entry("\xc3\x89"
                                     "clair")};
    // Case is ignored, so B comes before the b names, and numbers compare by value, giving 1, 2
    // and 10 in that order. The two names with different undecodable bytes fall back to byte
    // order, \xfe before \xff.
    std::vector<QByteArray> expected{"B",
                                     "b\xfe",
                                     "b\xff",
                                     "\xc3\x89"
                                     "clair",
                                     "event 1",
                                     "Event 2",
                                     "Event 10"};
    // Ties broken by input position would change when the input is reversed, so sorting again from
    // the reversed input catches an order that is not total.
    for (int round = 0; round < 2; ++round) {
        std::sort(entries.begin(), entries.end(), DirectoryListing::finderLess);
        std::vector<QByteArray> names;
        for (const Entry& e : entries)
            names.push_back(e.name);
        EXPECT_EQ(names, expected);
        // The same order from the opposite start.
        std::reverse(entries.begin(), entries.end());
    }
}
