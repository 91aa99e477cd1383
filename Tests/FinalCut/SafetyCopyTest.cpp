// Safety copies of a library's non-media files: what is copied and what is left out, the
// free-space rule, and every way a copy can stop half-way without passing for a whole one or
// touching the library.

#include "FinalCut/SafetyCopy.h"

#include "Platform/Paths.h"
#include "Support/Numbers.h"
#include "Tests/Fakes/FakeVolumeFacts.h"
#include "Tests/Fakes/FileSizeLimit.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace pellimor;
using test::TestEnv;

namespace {

// Name of the note a copy writes once every kept file is in place. The tests read it and also
// check for its absence. A library file with this same name is copied in the note's place (see the
// read-me test).
const QString kReadMe = QStringLiteral("READ ME.txt");

// One item of a library tree as a test describes it: a file with its bytes, a folder, or a
// link ("->" target).
struct Item {
    // Appended to the root as it stands, so it must begin with "/".
    const char* path;
    enum Kind { file, folder, link } kind = file;
    // Bytes for a file, or the link's target for a link, stored as given: a relative target such
    // as "Day 1" resolves against the link's own folder. Folders ignore it.
    const char* content = "";
};

// Makes the root first, so an empty item list still leaves an empty library. Items are made in
// list order. A failing ASSERT here returns only from build, not from the calling test, so the
// test goes on and fails on its own checks.
void build(const QString& root, const std::vector<Item>& items) {
    QDir().mkpath(root);
    for (const Item& item : items) {
        const QString path = root + QString::fromUtf8(item.path);
        switch (item.kind) {
        case Item::file:
            test::writeFile(path, QByteArray(item.content));
            break;
        case Item::folder:
            ASSERT_TRUE(QDir().mkpath(path)) << item.path;
            break;
        case Item::link:
            // QFile::link makes no parent folders, so the link's folder is made here first.
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(QFile::link(QString::fromUtf8(item.content), path)) << item.path;
            break;
        }
    }
}

// Everything below `root`, one line each, folders marked with a closing "/" and links with
// " ->", sorted.
QString contents(const QString& root) {
    QStringList listed;
    // Hidden lists dot files and System lists broken links. Without FollowSymlinks the iterator
    // never descends into a linked folder, so a link appears once and its target's contents never
    // do.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Strips the root and the slash after it: with root "/t/copy", "/t/copy/Day 1" becomes
        // "Day 1".
        const QString path = it.next().mid(root.size() + 1);
        const QFileInfo info = it.fileInfo();
        // The link test comes first because QFileInfo follows links: a link to a folder would
        // otherwise be listed as a folder.
        listed.append(info.isSymLink() ? path + QStringLiteral(" ->") : info.isDir() ? path + u'/' : path);
    }
    // Sorting makes the result independent of iteration order. A root that does not exist yields
    // no entries and so an empty string.
    listed.sort();
    return listed.join(u'\n');
}

// Joins without a trailing newline, in the same form as contents(), so the two compare directly.
// An empty list gives an empty string.
QString lines(const QStringList& list) {
    return list.join(u'\n');
}

// A plain library: two kept files at the top and in an event, and media left out.
std::vector<Item> plainLibrary() {
    // In name order "CurrentVersion.flexolibrary" comes before "Day 1" and Zeta.plist after the
    // event database. The failure tests rely on this: the top file is always copied before a
    // failing event database, and Zeta.plist is never copied after it.
    return {
        {"/CurrentVersion.flexolibrary", Item::file, "version 1"},
        {"/Day 1/CurrentVersion.fcpevent", Item::file, "event database"},
        {"/Day 1/Original Media/A001.mov", Item::file, "media media media"},
        {"/Day 1/Zeta.plist", Item::file, "last of all"},
    };
}

// The files of a copy that is as good as it looks: "READ ME.txt" is written only when
// every file made it.
bool looksComplete(const QString& destination) {
    // Checks only that the note exists, not what it says.
    return QFileInfo::exists(QDir(destination).filePath(kReadMe));
}

} // namespace

TEST(SafetyCopy, copiesTheKeptFilesOfEveryKindOfTreeAndNothingElse) {
    // One library tree with the files expected to be copied and the destination tree expected
    // afterwards.
    struct Case {
        const char* name;
        std::vector<Item> library;
        QStringList copied;      // the files copied, below the library
        QStringList destination; // the destination's tree afterwards
    };
    // The copied lists hold files only: folders, links and the note are never counted. The last
    // two cases show that folders left empty, or emptied by skipping, are still made.
    const std::vector<Case> cases = {
        {"skipped folders at every depth, and a file that only has a skipped name",
         {{"/CurrentVersion.flexolibrary", Item::file, "library"},
          {"/Day 1/CurrentVersion.fcpevent", Item::file, "event"},
          {"/Day 1/Original Media/A001.mov", Item::file, "media"},
          {"/Day 1/Transcoded Media/Proxy Media/A001.mov", Item::file, "proxy"},
          {"/Day 1/Analysis Files/x.dat", Item::file, "analysis"},
          {"/Day 1/Shared Items/y.dat", Item::file, "shared"},
          {"/Day 1/Main Edit/Deep/Render Files/High Quality Media/r.mov", Item::file, "render"},
          {"/Day 1/Main Edit/Deep/Render Files", Item::folder},
          {"/Day 1/Main Edit/Deep/keep.plist", Item::file, "kept three levels down"},
          {"/__Temp/t", Item::file, "temp"},
          {"/__AsyncCopying/a", Item::file, "copying"},
          {"/Notes/Render Files", Item::file, "a file with a skipped name"}},
         {"/CurrentVersion.flexolibrary", "/Day 1/CurrentVersion.fcpevent",
          "/Day 1/Main Edit/Deep/keep.plist", "/Notes/Render Files"},
         {"CurrentVersion.flexolibrary", "Day 1/", "Day 1/CurrentVersion.fcpevent", "Day 1/Main Edit/",
          "Day 1/Main Edit/Deep/", "Day 1/Main Edit/Deep/keep.plist", "Notes/", "Notes/Render Files",
          "READ ME.txt"}},
        {"links to files and folders inside and outside are neither copied nor counted",
         {{"/CurrentVersion.flexolibrary", Item::file, "library"},
          {"/Day 1/CurrentVersion.fcpevent", Item::file, "event"},
          {"/to-file", Item::link, "CurrentVersion.flexolibrary"},
          {"/to-folder", Item::link, "Day 1"},
          {"/Day 1/outside", Item::link, "/etc"},
          {"/Day 1/broken", Item::link, "nowhere"}},
         {"/CurrentVersion.flexolibrary", "/Day 1/CurrentVersion.fcpevent"},
         {"CurrentVersion.flexolibrary", "Day 1/", "Day 1/CurrentVersion.fcpevent", "READ ME.txt"}},
        {"hidden files and empty folders come along",
         {{"/.lock", Item::file, "lock"},
          {"/Day 1/.hidden", Item::file, "hidden"},
          {"/Empty", Item::folder},
          {"/Day 1/Empty Too/", Item::folder}},
         {"/.lock", "/Day 1/.hidden"},
         {".lock", "Day 1/", "Day 1/.hidden", "Day 1/Empty Too/", "Empty/", "READ ME.txt"}},
        {"a library made only of skipped folders",
         {{"/Original Media/a.mov", Item::file, "a"},
          {"/Render Files/b.mov", Item::file, "b"},
          {"/Day 1/Original Media/c.mov", Item::file, "c"}},
         {},
         {"Day 1/", "READ ME.txt"}},
        {"names with blanks, accents, per cent and hash signs",
         {{"/Jour é 1/100% #1.plist", Item::file, "accents"}, {"/#2 %20/a b.plist", Item::file, "odd"}},
         {"/#2 %20/a b.plist", "/Jour é 1/100% #1.plist"},
         {"#2 %20/", "#2 %20/a b.plist", "Jour é 1/", "Jour é 1/100% #1.plist", "READ ME.txt"}},
    };
    // Each case gets its own folder and its own fake volumes, so no case sees another's files or
    // calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedFakeVolumes volumes;
        const QString folder = TestEnv::freshDir(QStringLiteral("kinds"));
        // The accented name checks that non-ASCII roots survive the copy as well as non-ASCII
        // names inside.
        const QString library = QDir(folder).filePath(QStringLiteral("Wedding é.fcpbundle"));
        build(library, c.library);
        // A snapshot taken before the copy, compared at the end to show the library was not
        // changed.
        const QStringList before = test::treeListing(library);
        qint64 bytes = 0;
        // Expected bytes count only the copied files. In the first case that is 7 + 5 + 22 + 26 =
        // 60 bytes. The media, temp and analysis files do not count, and neither does the note.
        for (const QString& relative : c.copied)
            bytes += QFileInfo(library + relative).size();

        // None of these folders exists yet, so make must create every level down to the
        // destination.
        const QString destination =
            QDir(folder).filePath(QStringLiteral("copies/2025-03-01 1405/Wedding é.fcpbundle"));
        const SafetyCopy::Outcome made = SafetyCopy::make(library, destination);
        // Outcome tests true on success. On failure the error description is printed to explain
        // it.
        ASSERT_TRUE(made) << made.error.description.toStdString();
        // Files counts the copies, not the note: four in the first case, although "READ ME.txt" is
        // also in the tree.
        EXPECT_EQ(made.result->files, c.copied.size());
        EXPECT_EQ(made.result->bytes, bytes);
        // The whole destination tree, folders and note included, so any extra file or folder also
        // fails the test.
        EXPECT_EQ(contents(destination), lines(c.destination));
        for (const QString& relative : c.copied)
            EXPECT_EQ(test::readAll(destination + relative), test::readAll(library + relative))
                << relative.toStdString();
        // The library listing must be unchanged after the copy.
        EXPECT_EQ(test::treeListing(library).join(u'\n'), before.join(u'\n'));
    }
}

TEST(SafetyCopy, theReadMeNamesTheLibraryAsPassedAndTheTimeInUtc) {
    test::ScopedFakeVolumes volumes;
    const QString folder = TestEnv::freshDir(QStringLiteral("readme"));
    // Builds the library at a clean path but passes it to make through an uncleaned one.
    build(QDir(folder).filePath(QStringLiteral("Job.fcpbundle")), plainLibrary());
    // As a caller may pass it: not clean. The note says what the caller said.
    const QString passed = folder + QStringLiteral("/./Job.fcpbundle");
    // A second of slack on each side, because the note's time only goes to the second.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(SafetyCopy::make(passed, QDir(folder).filePath(QStringLiteral("copy"))));
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

    const QStringList lines =
        QString::fromUtf8(test::readAll(QDir(folder).filePath(QStringLiteral("copy/READ ME.txt"))))
            .split(u'\n');
    ASSERT_EQ(lines.size(), 5) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Safety copy of the non-media files of"));
    EXPECT_EQ(lines[1], passed);
    // The time must be written in full to the second and end in "+0000", so only UTC is accepted.
    const QRegularExpressionMatch made =
        QRegularExpression(QStringLiteral("^made (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) \\+0000$"))
            .match(lines[2]);
    ASSERT_TRUE(made.hasMatch()) << lines[2].toStdString();
    // fromString reads the time as local. setTimeSpec then takes the same digits as UTC so they
    // compare with the UTC bounds.
    QDateTime written = QDateTime::fromString(made.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    written.setTimeSpec(Qt::UTC);
    EXPECT_LE(before, written);
    EXPECT_LE(written, after);
    EXPECT_EQ(lines[3],
              QStringLiteral("Restore by copying these files back over the library after quitting Final "
                             "Cut Pro."));
    EXPECT_EQ(lines[4], QString());

    // A library with a note of its own by that name keeps it in its copy.
    test::writeFile(QDir(folder).filePath(QStringLiteral("Job.fcpbundle/READ ME.txt")), "the editor's own");
    // The library now holds a file named like the note. It is a kept file, so four files are
    // copied: the three kept files and the note.
    const SafetyCopy::Outcome own = SafetyCopy::make(passed, QDir(folder).filePath(QStringLiteral("copy 2")));
    ASSERT_TRUE(own);
    EXPECT_EQ(own.result->files, 4);
    // The copy keeps the library's own note rather than the one make would write.
    EXPECT_EQ(test::readAll(QDir(folder).filePath(QStringLiteral("copy 2/READ ME.txt"))), "the editor's own");
}

TEST(SafetyCopy, freeSpaceIsAskedOnceBeforeTheFirstFileWithTheMarginOverTheTotal) {
    struct Case {
        const char* name;
        // An empty optional stands for a volume that cannot be asked. Inside, an empty available
        // means the volume gave no figure.
        std::optional<platform::VolumeFacts::Capacity> capacity;
        // A negative value makes the fake report 0 available instead.
        qint64 belowNeed; // subtracted from total + margin when the capacity says "available"
        bool copies;
    };
    using Capacity = platform::VolumeFacts::Capacity;
    // With plainLibrary the total is 9 + 14 + 11 = 34 bytes, so need is 1'000'000'034. "Exactly
    // enough" reports that amount and "one byte less" reports 1'000'000'033. The last three cases
    // show that 0, no figure or no answer never blocks the copy.
    const std::vector<Case> cases = {
        {"exactly enough", Capacity{std::nullopt, 0}, 0, true},
        {"one byte less", Capacity{std::nullopt, 0}, 1, false},
        {"a volume that reports 0", Capacity{std::nullopt, 0}, -1, true},
        {"a volume that reports no available space", Capacity{1'000'000, std::nullopt}, 0, true},
        {"a volume that cannot be asked", std::nullopt, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = TestEnv::freshDir(QStringLiteral("space"));
        const QString library = QDir(folder).filePath(QStringLiteral("Job.fcpbundle"));
        build(library, plainLibrary());
        const qint64 total = QFileInfo(library + QStringLiteral("/CurrentVersion.flexolibrary")).size() +
                             QFileInfo(library + QStringLiteral("/Day 1/CurrentVersion.fcpevent")).size() +
                             QFileInfo(library + QStringLiteral("/Day 1/Zeta.plist")).size();
        // The fixed margin of 1'000'000'000 bytes is added on top of the kept files' total.
        const qint64 need = total + 1'000'000'000;
        test::ScopedFakeVolumes volumes;
        std::optional<Capacity> capacity = c.capacity;
        // Only rewrites available where the case set one, so the "no available space" case stays
        // without a figure.
        if (capacity && capacity->available)
            capacity->available = c.belowNeed < 0 ? 0 : need - c.belowNeed;
        // Capacity is set for "/". The test expects exactly one query through the fake for the
        // destination.
        volumes->setCapacity(QStringLiteral("/"), capacity);

        const QString destination = QDir(folder).filePath(QStringLiteral("Copies/Job.fcpbundle"));
        const SafetyCopy::Outcome made = SafetyCopy::make(library, destination);
        // Asked exactly once, whether the copy goes ahead or is refused, and even when the answer
        // is unknown.
        EXPECT_EQ(volumes->capacityCalls(), 1);
        if (c.copies) {
            ASSERT_TRUE(made) << made.error.description.toStdString();
            // The media file is not in the total the copy reports.
            EXPECT_EQ(made.result->bytes, total);
            continue;
        }
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error.domain, QStringLiteral("SafetyCopy"));
        // Code 2 in the SafetyCopy domain is the free-space refusal.
        EXPECT_EQ(made.error.code, 2);
        // The amount named is the amount asked for: having that much free is enough.
        EXPECT_EQ(made.error.description,
                  QStringLiteral("not enough free space for the safety copy (%1 needed)")
                      .arg(ByteCount::file(need)));
        // A refusal creates nothing: the destination folder is never made, so its listing is
        // empty.
        EXPECT_EQ(contents(destination), QString());
    }
}

TEST(SafetyCopy, anOccupiedDestinationStopsAtThatFileAndKeepsWhatWasCopiedBefore) {
    test::ScopedFakeVolumes volumes;
    const QString folder = TestEnv::freshDir(QStringLiteral("occupied"));
    const QString library = QDir(folder).filePath(QStringLiteral("Job.fcpbundle"));
    build(library, plainLibrary());
    const QString destination = QDir(folder).filePath(QStringLiteral("copy"));
    // Puts someone else's file where the second kept file in name order would go.
    test::writeFile(destination + QStringLiteral("/Day 1/CurrentVersion.fcpevent"), "someone else's");
    const QStringList libraryBefore = test::treeListing(library);

    const SafetyCopy::Outcome made = SafetyCopy::make(library, destination);
    ASSERT_FALSE(made);
    // The code is the system's EEXIST. The description carries the system's text and the file's
    // path inside the library.
    EXPECT_EQ(made.error.code, EEXIST);
    EXPECT_TRUE(made.error.description.contains(QStringLiteral("File exists")))
        << made.error.description.toStdString();
    EXPECT_TRUE(made.error.description.contains(QStringLiteral("/Day 1/CurrentVersion.fcpevent")));
    // Walk order is name order: the top file came first and stays; the one after never came.
    EXPECT_EQ(contents(destination),
              lines({"CurrentVersion.flexolibrary", "Day 1/", "Day 1/CurrentVersion.fcpevent"}));
    // The file already there is not overwritten.
    EXPECT_EQ(test::readAll(destination + QStringLiteral("/Day 1/CurrentVersion.fcpevent")),
              "someone else's");
    EXPECT_FALSE(looksComplete(destination));
    EXPECT_EQ(test::treeListing(library).join(u'\n'), libraryBefore.join(u'\n'));

    // The same library twice into one folder: the second copy stops at the first file.
    const QString twice = QDir(folder).filePath(QStringLiteral("twice"));
    ASSERT_TRUE(SafetyCopy::make(library, twice));
    const QStringList first = test::treeListing(twice);
    // A second run into a finished copy fails on its first file. The earlier copy, note included,
    // must be left exactly as it was.
    const SafetyCopy::Outcome again = SafetyCopy::make(library, twice);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error.code, EEXIST);
    EXPECT_EQ(test::treeListing(twice).join(u'\n'), first.join(u'\n'));
    EXPECT_EQ(test::treeListing(library).join(u'\n'), libraryBefore.join(u'\n'));
}

TEST(SafetyCopy, aFileThatChangesAfterTheWalkFailsTheCopyNamingItsPathInsideTheLibrary) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Both new contents differ in length from the original 14-byte "event database" ("ev" is 2
    // bytes). The change therefore shows up whichever way the file changed.
    for (const Case& c : {Case{"grown", "event database, and then some"}, Case{"shrunk", "ev"}}) {
        SCOPED_TRACE(c.name);
        test::ScopedFakeVolumes volumes;
        const QString folder = TestEnv::freshDir(QStringLiteral("changed"));
        const QString library = QDir(folder).filePath(QStringLiteral("Job.fcpbundle"));
        build(library, plainLibrary());
        SafetyCopy::Hooks hooks;
        // Runs after make has listed the library and before it copies, so what was listed no
        // longer matches what is read.
        hooks.afterWalk = [&] {
            test::writeFile(library + QStringLiteral("/Day 1/CurrentVersion.fcpevent"), c.content);
        };

        const QString destination = QDir(folder).filePath(QStringLiteral("copy"));
        const SafetyCopy::Outcome made = SafetyCopy::make(library, destination, hooks);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error.domain, QStringLiteral("SafetyCopy"));
        // Code 3 is the mismatch between a copy and its original. The path is given from the
        // library root.
        EXPECT_EQ(made.error.code, 3);
        EXPECT_EQ(made.error.description,
                  QStringLiteral("copy of /Day 1/CurrentVersion.fcpevent doesn't match the original"));
        // Copying stops at the mismatch: Zeta.plist, which comes after the event database, never
        // arrives.
        EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/Day 1/Zeta.plist")));
        EXPECT_FALSE(looksComplete(destination));
    }
}

TEST(SafetyCopy, aLibraryThatCannotBeReadIsRefusedBeforeAnythingIsCopied) {
    test::ScopedFakeVolumes volumes;
    const QString folder = TestEnv::freshDir(QStringLiteral("unreadable"));
    const QString library = QDir(folder).filePath(QStringLiteral("Job.fcpbundle"));
    build(library, plainLibrary());
    test::writeFile(QDir(folder).filePath(QStringLiteral("File.fcpbundle")), "a file, not a bundle");

    struct Case {
        const char* name;
        QString library;
        // The first two cases leave it empty, since they fail without any listing being refused.
        QString unlistable; // a folder that fails to list, as an unreadable one would
    };
    const std::vector<Case> cases = {
        {"missing", QDir(folder).filePath(QStringLiteral("Missing.fcpbundle")), {}},
        {"a file", QDir(folder).filePath(QStringLiteral("File.fcpbundle")), {}},
        {"the library itself cannot be listed", library, library},
        // Passing over it would leave the copy without part of the database, while the caller
        // goes on as if it had the copy it asked for.
        {"a folder inside cannot be listed", library, library + QStringLiteral("/Day 1")},
    };
    const QStringList before = test::treeListing(library);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SafetyCopy::Hooks hooks;
        // Captures the case by reference, which stays valid because the hook is only called during
        // make.
        hooks.unlistable = [&c](const QString& path) { return path == c.unlistable; };
        const QString destination = QDir(folder).filePath(QStringLiteral("copy"));
        const SafetyCopy::Outcome made = SafetyCopy::make(c.library, destination, hooks);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error.domain, QStringLiteral("SafetyCopy"));
        // Code 1 with this description covers a missing library, a plain file and any folder that
        // fails to list.
        EXPECT_EQ(made.error.code, 1);
        EXPECT_EQ(made.error.description, QStringLiteral("can't read the library"));
        EXPECT_FALSE(QFileInfo::exists(destination));
    }
    EXPECT_EQ(test::treeListing(library).join(u'\n'), before.join(u'\n'));
}

TEST(SafetyCopy, aCopyIsNeverMadeInsideTheLibraryItCopies) {
    test::ScopedFakeVolumes volumes;
    const QString folder = TestEnv::freshDir(QStringLiteral("inside"));
    const QString library = QDir(folder).filePath(QStringLiteral("Job.fcpbundle"));
    build(library, plainLibrary());
    // A link to the library from outside it, so one destination reaches inside only through the
    // link.
    ASSERT_TRUE(QFile::link(library, QDir(folder).filePath(QStringLiteral("Shortcut"))));
    const QStringList before = test::treeListing(library);
    // The library itself, a folder inside it, and the same folder reached through the link. The
    // last can only be caught by resolving links, not by comparing the path strings.
    for (const QString& destination : QStringList{library, library + QStringLiteral("/Safety"),
                                                  QDir(folder).filePath(QStringLiteral("Shortcut/Safety"))}) {
        SCOPED_TRACE(destination.toStdString());
        const SafetyCopy::Outcome made = SafetyCopy::make(library, destination);
        ASSERT_FALSE(made);
        // Code 4 is the refusal to copy into the library. The library listing is checked again
        // after each attempt.
        EXPECT_EQ(made.error.code, 4);
        EXPECT_EQ(test::treeListing(library).join(u'\n'), before.join(u'\n'));
    }
}

TEST(SafetyCopy, aLinkAlreadyInTheDestinationFailsTheCopyAndNothingIsWrittenThroughIt) {
    struct Case {
        const char* name;
        // An empty string puts the link at the destination itself.
        const char* link;   // below the destination ("" for the destination itself)
        const char* target; // below the test's folder
        // Made before the link, so the link sits in a real folder below the destination.
        const char* folder; // a real folder made in the destination first, or null
    };
    // Targets reach into the library, into a folder elsewhere and, in one case, to a path that
    // does not exist yet. The last one would create a file outside the copy if it were written
    // through.
    const std::vector<Case> cases = {
        {"a folder on the way links to the library's own event folder", "/Event A", "/Job.fcpbundle/Event A",
         nullptr},
        {"a folder on the way links to another event of the library", "/Event A", "/Job.fcpbundle/Event B",
         nullptr},
        {"a folder deeper down links into the library", "/Event A/Project", "/Job.fcpbundle/Event B",
         "/Event A"},
        {"a file's name links to a file of the library", "/Event A/CurrentVersion.fcpevent",
         "/Job.fcpbundle/Event B/Other.plist", "/Event A"},
        {"a file's name links to nothing yet", "/CurrentVersion.flexolibrary", "/Elsewhere/new.plist",
         nullptr},
        {"the destination itself links to a folder elsewhere", "", "/Elsewhere", nullptr},
        {"the note's name links to a file elsewhere", "/READ ME.txt", "/Elsewhere/kept.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedFakeVolumes volumes;
        const QString folder = TestEnv::freshDir(QStringLiteral("linked"));
        const QString library = QDir(folder).filePath(QStringLiteral("Job.fcpbundle"));
        build(library, {
                           {"/CurrentVersion.flexolibrary", Item::file, "version 1"},
                           {"/Event A/CurrentVersion.fcpevent", Item::file, "event A"},
                           {"/Event A/Project/CurrentVersion.fcpproject", Item::file, "project"},
                           {"/Event B/Other.plist", Item::file, "event B"},
                       });
        const QString elsewhere = QDir(folder).filePath(QStringLiteral("Elsewhere"));
        // A file outside both trees; the note case checks that it is not overwritten.
        test::writeFile(QDir(elsewhere).filePath(QStringLiteral("kept.txt")), "not the copy's");
        const QString destination = QDir(folder).filePath(QStringLiteral("copies/Job.fcpbundle"));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(destination + QString::fromUtf8(c.folder)));
        }
        const QString link = destination + QString::fromUtf8(c.link);
        const QString target = folder + QString::fromUtf8(c.target);
        // Makes the link's parent folders, including the destination in the cases without a
        // pre-made folder.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_TRUE(QFile::link(target, link));
        // Two kinds of snapshot from the harness for the library, plus one for the outside folder,
        // all compared after the failure.
        const QStringList libraryBefore = test::treeContents(library);
        const QStringList libraryListed = test::treeListing(library);
        const QStringList elsewhereBefore = test::treeContents(elsewhere);

        const SafetyCopy::Outcome made = SafetyCopy::make(library, destination);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error.domain, QStringLiteral("SafetyCopy"));
        EXPECT_EQ(made.error.code, 1);
        // The message names the full path of the link found, in curly quotes.
        EXPECT_EQ(made.error.description,
                  QStringLiteral("a link is in the way at \u201C%1\u201D; nothing was "
                                 "written through it")
                      .arg(link));
        EXPECT_EQ(test::treeContents(library), libraryBefore);
        EXPECT_EQ(test::treeListing(library).join(u'\n'), libraryListed.join(u'\n'));
        EXPECT_EQ(test::treeContents(elsewhere), elsewhereBefore);
        // The link is left in place, still pointing where it did.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    }
}

TEST(SafetyCopy, aLibraryFolderSwappedForALinkAfterTheWalkIsNeverCopiedFromWhereTheLinkLeads) {
    test::ScopedFakeVolumes volumes;
    const QString folder = TestEnv::freshDir(QStringLiteral("swapped"));
    const QString library = QDir(folder).filePath(QStringLiteral("Job.fcpbundle"));
    build(library, plainLibrary());
    // Files of the same names and lengths, so only where they were read from tells them apart.
    const QString decoy = QDir(folder).filePath(QStringLiteral("Decoy"));
    test::writeFile(QDir(decoy).filePath(QStringLiteral("CurrentVersion.fcpevent")), "someone's secret");
    test::writeFile(QDir(decoy).filePath(QStringLiteral("Zeta.plist")), "not of this");
    SafetyCopy::Hooks hooks;
    // After the listing, moves the real event folder aside and puts a link to the decoy folder
    // under its name.
    hooks.afterWalk = [&] {
        ASSERT_TRUE(
            QFile::rename(library + QStringLiteral("/Day 1"), library + QStringLiteral("/Day 1 (was)")));
        ASSERT_TRUE(QFile::link(decoy, library + QStringLiteral("/Day 1")));
    };

    const QString destination = QDir(folder).filePath(QStringLiteral("copy"));
    const SafetyCopy::Outcome made = SafetyCopy::make(library, destination, hooks);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error.domain, QStringLiteral("FileSystem"));
    // A FileSystem error with ELOOP, not a mismatch, so the test expects the refusal to come when
    // the linked path is opened.
    EXPECT_EQ(made.error.code, ELOOP);
    EXPECT_TRUE(made.error.description.contains(QStringLiteral("/Day 1/CurrentVersion.fcpevent")))
        << made.error.description.toStdString();
    // Only the top file and the event folder arrive. Neither decoy file reaches the copy, and no
    // note is written.
    EXPECT_EQ(contents(destination), lines({"CurrentVersion.flexolibrary", "Day 1/"}));
    EXPECT_FALSE(looksComplete(destination));
}

TEST(SafetyCopy, aFileThatCannotBeCopiedEndsTheCopyWithoutAHalfFileOrAReadMe) {
    const QString folder = TestEnv::freshDir(QStringLiteral("midway"));
    const QString library = QDir(folder).filePath(QStringLiteral("Job.fcpbundle"));
    build(library, plainLibrary());
    // A database larger than the disk has room for, written after a file that fits.
    test::writeFile(library + QStringLiteral("/Day 1/CurrentVersion.fcpevent"), QByteArray(512 * 1024, 'd'));
    const QStringList before = test::treeListing(library);

    struct Case {
        const char* name;
        std::function<void()> afterWalk;
        const char* reason;
    };
    // The database's path, used by the hooks to move it away and by the loop to restore it.
    const QString database = library + QStringLiteral("/Day 1/CurrentVersion.fcpevent");
    const std::vector<Case> cases = {
        {"the disk fills up half-way through a file", {}, "File too large"},
        {"the file is gone by the time it is copied",
         [&] { QFile::rename(database, database + QStringLiteral(".away")); }, "No such file or directory"},
        {"the file became a pipe, which is never read",
         [&] {
             // Once moved away, a FIFO is made at its path. Opening a FIFO to read blocks while
             // there is no writer, so it must be turned down unread.
             QFile::rename(database, database + QStringLiteral(".away"));
             ::mkfifo(QFile::encodeName(database).constData(), 0600);
         },
         "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedFakeVolumes volumes;
        const QString destination =
            TestEnv::freshDir(QStringLiteral("midway-copy")) + QStringLiteral("/copy");
        SafetyCopy::Hooks hooks;
        hooks.afterWalk = c.afterWalk;
        SafetyCopy::Outcome made;
        // The size limit is used only in the disk-full case. The other cases copy with no limit.
        if (!c.afterWalk) {
            // The process may write no file past 64 KB: writes beyond fail as on a full disk.
            const test::FileSizeLimit limited(64 * 1024);
            made = SafetyCopy::make(library, destination, hooks);
        } else {
            made = SafetyCopy::make(library, destination, hooks);
        }
        ASSERT_FALSE(made);
        // These failures come from the file system: the system's reason text, with the path inside
        // the library.
        EXPECT_EQ(made.error.domain, QStringLiteral("FileSystem"));
        EXPECT_TRUE(made.error.description.contains(QString::fromLatin1(c.reason)))
            << made.error.description.toStdString();
        EXPECT_TRUE(made.error.description.contains(QStringLiteral("/Day 1/CurrentVersion.fcpevent")));
        // What came before stays, whole; the file that failed left nothing behind.
        EXPECT_EQ(contents(destination), lines({"CurrentVersion.flexolibrary", "Day 1/"}));
        EXPECT_EQ(test::readAll(destination + QStringLiteral("/CurrentVersion.flexolibrary")), "version 1");
        EXPECT_FALSE(looksComplete(destination));
        // Removes whatever now sits at the database path and puts the moved-away database back for
        // the next case. A rename would not replace an existing entry.
        if (c.afterWalk) {
            QFile::remove(database);
            QFile::rename(database + QStringLiteral(".away"), database);
        } else {
            // Only the disk-full case leaves the library as built, so only there is it compared.
            EXPECT_EQ(test::treeListing(library).join(u'\n'), before.join(u'\n'));
        }
    }
}

TEST(SafetyCopy, theStorageRootIsTheChosenFolderAsItIsElseTheDefault) {
    // Settings are set for this test only, starting with no folder chosen, so the default applies.
    test::ScopedSettings settings;
    EXPECT_EQ(SafetyCopy::storageRoot(),
              QDir(Paths::programSupportFolder()).filePath(QStringLiteral("Safety copies")));
    // The default lies under the test's data home, in a "Pellimor" folder.
    EXPECT_TRUE(SafetyCopy::storageRoot().startsWith(TestEnv::dataHome() + QStringLiteral("/Pellimor/")));

    // A folder that does not exist yet is used as it is, and the first copy creates it.
    const QString chosen = TestEnv::freshDir(QStringLiteral("chosen")) + QStringLiteral("/Not yet/../Safety");
    settings.store->setText(QString(SafetyCopy::folderKey), chosen);
    EXPECT_EQ(SafetyCopy::storageRoot(), chosen);
    // Asking for the root does not create it.
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(chosen)));

    test::ScopedFakeVolumes volumes;
    const QString library =
        TestEnv::freshDir(QStringLiteral("chosen-library")) + QStringLiteral("/Job.fcpbundle");
    build(library, plainLibrary());
    // Built on the uncleaned root, so make must follow "Not yet/.." and create folders that do not
    // exist.
    const QString destination = SafetyCopy::storageRoot() + QStringLiteral("/2025-03-01 1405/Job.fcpbundle");
    ASSERT_TRUE(SafetyCopy::make(library, destination));
    // The path is cleaned only to check that the note was written.
    EXPECT_TRUE(looksComplete(QDir::cleanPath(destination)));

    // Storing empty text goes back to the default folder.
    settings.store->setText(QString(SafetyCopy::folderKey), QString());
    EXPECT_EQ(SafetyCopy::storageRoot(),
              QDir(Paths::programSupportFolder()).filePath(QStringLiteral("Safety copies")));
}
