// The Final Cut Pro settings backup: which files are its own, a save that replaces the saved
// set only once every copy is good, a restore that never writes through a link, never runs
// while Final Cut Pro does and never loses a live file to a copy that went wrong.

#include "FinalCut/FCPPreferencesBackup.h"

#include "FinalCut/SafetyCopy.h"
#include "Tests/Fakes/FakeFinalCutApp.h"
#include "Tests/Fakes/FileSizeLimit.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace pellimor;
using Problem = FCPPreferencesBackup::Problem;
using test::TestEnv;

namespace {

// The three preference files every Folders instance starts with. Expected lists put them in the
// order kDestinations, kWorkspaces, kMain because, after the shared prefix, 'U' and 'W' sort
// before the lower-case 'p'.
const QString kMain = QStringLiteral("com.apple.FinalCut.plist");
const QString kDestinations = QStringLiteral("com.apple.FinalCut.UserDestinations8.plist");
const QString kWorkspaces = QStringLiteral("com.apple.FinalCut.Workspaces.plist");

// QDir::filePath adds one separator between folder and name, and also takes multi-part names such
// as "Safety copies/Final Cut preferences".
QString in(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

// preferenceFiles returns full paths, while Outcome::result->files holds bare names. Reducing each
// path to its file name lets the two be compared.
QStringList names(const QStringList& paths) {
    QStringList list;
    for (const QString& path : paths)
        list.append(QFileInfo(path).fileName());
    return list;
}

// The hidden temporary copies left in `folder`.
QStringList temporaries(const QString& folder) {
    // QDir::Hidden is needed because a temporary copy's name begins with a dot, as the leftover
    // written by the round-trip test shows. QDir::System also lists broken links and special
    // files, so none of them is missed.
    return QDir(folder).entryList({QStringLiteral("*.pellimor-tmp")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// Every item in `folder` with its bytes' size and time; the folder's own line is left out,
// as its time moves whenever a temporary file comes and goes.
QStringList itemsIn(const QString& folder) {
    QStringList items = test::treeListing(folder);
    // Without this step, a before/after comparison of a saved folder would fail merely because a
    // save created and removed a temporary there, even when every item kept its bytes and time.
    items.removeIf([](const QString& line) { return line.startsWith(u' '); });
    return items;
}

// Live preferences with the three files of a Final Cut Pro that has been used.
struct Folders {
    // Only the live folder gets files. Nothing here creates `saved`, so the first save into it
    // must make the whole nested path itself.
    explicit Folders(const QString& hint)
        : root(TestEnv::freshDir(hint)), live(in(root, QStringLiteral("Preferences"))),
          saved(in(root, QStringLiteral("Safety copies/Final Cut preferences"))) {
        test::writeFile(in(live, kMain), "settings-v1");
        test::writeFile(in(live, kDestinations), "destinations-v1");
        test::writeFile(in(live, kWorkspaces), "workspaces-v1");
    }
    // root must stay declared before live and saved. Members are initialised in declaration order,
    // and both of those paths are built from root.
    const QString root;
    const QString live;
    const QString saved;
};

// Runs `work` while the process may write no file past `limit` bytes: writes beyond fail as
// on a full disk.
template <typename Work> auto withFileSizeLimit(rlim_t limit, Work work) {
    // `limited` stays in scope until work() has returned and its result has been built, so the
    // limit covers the whole call and nothing after it.
    const test::FileSizeLimit limited(limit);
    return work();
}

} // namespace

// Only three names pass: the main file, the destinations file and the Zeta file. Each other file
// below differs from them in one way: a different prefix, letter case in prefix or suffix, a
// leading dot, being a folder, or being a link. The two names whose middle part is FinalCutPro in
// other letter cases are rejected too, even though Zeta, with the same prefix, is accepted.
TEST(FCPPreferencesBackup, onlyFinalCutProsOwnRegularPropertyListsAreItsPreferenceFiles) {
    const QString folder = TestEnv::freshDir(QStringLiteral("prefs-rules"));
    test::writeFile(in(folder, kMain), "main");
    test::writeFile(in(folder, kDestinations), "destinations");
    test::writeFile(in(folder, QStringLiteral("com.apple.FinalCut.Zeta.plist")), "z");
    test::writeFile(in(folder, QStringLiteral("com.apple.FinalCutPro.plist")), "not ours: another program");
    test::writeFile(in(folder, QStringLiteral("com.apple.FinalCut.FINALCUTPRO.plist")), "mixed case");
    test::writeFile(in(folder, QStringLiteral("com.apple.FinalCut.finalCutPro2.plist")), "mixed case");
    test::writeFile(in(folder, QStringLiteral("com.apple.finalcut.lower.plist")), "case-sensitive prefix");
    test::writeFile(in(folder, QStringLiteral("com.apple.FinalCut.upper.PLIST")), "case-sensitive suffix");
    test::writeFile(in(folder, QStringLiteral("com.apple.imagecapture.plist")), "unrelated");
    // A leftover temporary from an interrupted run has the temporary suffix, so it is never taken
    // as a preference file.
    test::writeFile(in(folder, QStringLiteral(".com.apple.FinalCut.plist.pellimor-tmp")), "leftover");
    test::writeFile(in(folder, QStringLiteral(".com.apple.FinalCut.Hidden.plist")), "hidden");
    // A folder with a matching name is skipped, because only regular files count.
    ASSERT_TRUE(QDir().mkpath(in(folder, QStringLiteral("com.apple.FinalCut.dir.plist"))));
    // A link pointing at the real main file is still left out, even though its target is a valid
    // preference file.
    ASSERT_TRUE(QFile::link(in(folder, kMain), in(folder, QStringLiteral("com.apple.FinalCut.Link.plist"))));

    // Plain case-sensitive order: upper-case letters first.
    EXPECT_EQ(FCPPreferencesBackup::preferenceFiles(folder),
              (QStringList{in(folder, kDestinations),
                           in(folder, QStringLiteral("com.apple.FinalCut.Zeta.plist")), in(folder, kMain)}));

    // Never inside a library bundle, and nothing at all from a folder that cannot be listed.
    const QString bundle = in(folder, QStringLiteral("Job.fcpbundle/Settings"));
    test::writeFile(in(bundle, kMain), "inside a library");
    // The folder holds a correctly named file but lies inside a ".fcpbundle", so the result is
    // empty.
    EXPECT_EQ(FCPPreferencesBackup::preferenceFiles(bundle), QStringList());
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_EQ(FCPPreferencesBackup::preferenceFiles(in(folder, QStringLiteral("missing"))), QStringList());
    // A regular file passed in place of a folder also gives an empty list.
    EXPECT_EQ(FCPPreferencesBackup::preferenceFiles(in(folder, kMain)), QStringList());
}

// requireInside returns no value when the file may be touched, and an Error with Problem::unsafe
// otherwise. The test asserts both the problem and the exact text.
TEST(FCPPreferencesBackup, aFileMustLieDirectlyInItsFolderAndOutsideEveryLibrary) {
    struct Case {
        const char* file;
        const char* folder;
        bool inside;
    };
    // These rows show that "." segments and a trailing slash on the folder are normalised, and
    // that ".." is resolved before the check. So "/p/../q/..." counts as lying in /q, not /p. The
    // last row is refused even though the file lies directly in its folder, because that folder is
    // a library bundle.
    const std::vector<Case> cases = {
        {"/p/com.apple.FinalCut.plist", "/p", true},
        {"/p/./com.apple.FinalCut.plist", "/p/", true},
        {"/p/sub/com.apple.FinalCut.plist", "/p", false},
        {"/p/../q/com.apple.FinalCut.plist", "/p", false},
        {"/q/com.apple.FinalCut.plist", "/p", false},
        {"/Job.fcpbundle/com.apple.FinalCut.plist", "/Job.fcpbundle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<FCPPreferencesBackup::Error> refused =
            FCPPreferencesBackup::requireInside(QString::fromUtf8(c.file), QString::fromUtf8(c.folder));
        EXPECT_EQ(!refused, c.inside);
        if (refused) {
            EXPECT_EQ(refused->problem, Problem::unsafe);
            // The refusal text names only the file's last path component, never the whole path.
            EXPECT_EQ(refused->description, QStringLiteral("Refused to touch com.apple.FinalCut.plist."));
        }
    }
}

// The self test must report success through its return value alone. Any line it printed through
// the callback would fail the check on `printed`.
TEST(FCPPreferencesBackup, theSelfTestPassesSilentlyAndLeavesNothingBehind) {
    const QString temporary = TestEnv::freshDir(QStringLiteral("prefs-selftest"));
    // TMPDIR points at a fresh, empty folder for the length of this test. The final listing
    // therefore sees anything the self test leaves in that folder.
    test::ScopedEnvironment tmpdir("TMPDIR", temporary);
    QStringList printed;
    EXPECT_TRUE(FCPPreferencesBackup::selfTest([&](const QString& line) { printed.append(line); }));
    EXPECT_EQ(printed, QStringList());
    // NoDotAndDotDot and Hidden together mean that even a dot-named leftover would make this list
    // non-empty.
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

TEST(FCPPreferencesBackup, savingAndPuttingBackFollowTheLiveFolder) {
    Folders folders(QStringLiteral("prefs-round"));
    // An unrelated property list in the live folder. It must be neither saved nor changed by the
    // later restore.
    test::writeFile(in(folders.live, QStringLiteral("com.apple.imagecapture.plist")), "leave-me");

    const FCPPreferencesBackup::Outcome first = FCPPreferencesBackup::save(folders.live, folders.saved);
    ASSERT_TRUE(first) << first.error.description.toStdString();
    EXPECT_EQ(first.result->files, (QStringList{kDestinations, kWorkspaces, kMain}));
    // bytes is the summed size of the copied contents: 11 + 15 + 13 = 39 for "settings-v1",
    // "destinations-v1" and "workspaces-v1".
    EXPECT_EQ(first.result->bytes, qint64(QByteArray("settings-v1destinations-v1workspaces-v1").size()));
    EXPECT_EQ(names(FCPPreferencesBackup::preferenceFiles(folders.saved)), first.result->files);

    // The live folder lost a file: the next save drops it from the saved set too, and leaves
    // whatever else lies in the saved folder alone.
    test::writeFile(in(folders.saved, QStringLiteral("Notes.txt")), "the user's own");
    // Removing a live file and changing another makes the second save's set differ from the first
    // in both membership and content.
    ASSERT_TRUE(QFile::remove(in(folders.live, kWorkspaces)));
    test::writeFile(in(folders.live, kMain), "settings-v2");
    const FCPPreferencesBackup::Outcome second = FCPPreferencesBackup::save(folders.live, folders.saved);
    ASSERT_TRUE(second) << second.error.description.toStdString();
    EXPECT_EQ(second.result->files, (QStringList{kDestinations, kMain}));
    EXPECT_EQ(names(FCPPreferencesBackup::preferenceFiles(folders.saved)), second.result->files);
    EXPECT_EQ(test::readAll(in(folders.saved, kMain)), "settings-v2");
    EXPECT_EQ(test::readAll(in(folders.saved, QStringLiteral("Notes.txt"))), "the user's own");
    // The second save leaves no temporary copies in the saved folder.
    EXPECT_EQ(temporaries(folders.saved), QStringList());

    // Putting back: a live preference file without a saved copy stays, the saved folder is
    // never changed, and a leftover temporary file from an earlier run is replaced.
    test::writeFile(in(folders.live, kMain), "settings-v3");
    test::writeFile(in(folders.live, kWorkspaces), "workspaces-v3");
    test::writeFile(in(folders.live, u'.' + kMain + QStringLiteral(".pellimor-tmp")), "leftover");
    // A snapshot of the saved folder, compared at the end to show that the restore only read from
    // it.
    const QStringList savedBefore = test::treeListing(folders.saved);
    const FCPPreferencesBackup::Outcome restored =
        FCPPreferencesBackup::restore(folders.saved, folders.live, false);
    ASSERT_TRUE(restored) << restored.error.description.toStdString();
    // Only the two files present in the saved set are reported and written back. The live
    // Workspaces file, which has no saved copy, keeps its v3 content.
    EXPECT_EQ(restored.result->files, (QStringList{kDestinations, kMain}));
    EXPECT_EQ(test::readAll(in(folders.live, kMain)), "settings-v2");
    EXPECT_EQ(test::readAll(in(folders.live, kWorkspaces)), "workspaces-v3");
    EXPECT_EQ(test::readAll(in(folders.live, QStringLiteral("com.apple.imagecapture.plist"))), "leave-me");
    EXPECT_EQ(temporaries(folders.live), QStringList());
    // Joining each listing into one string makes the comparison a single text match of the whole
    // folder.
    EXPECT_EQ(test::treeListing(folders.saved).join(u'\n'), savedBefore.join(u'\n'));
}

// A successful first save stores the v1 set. Each block below then tries a save that must fail and
// compares the saved folder with the `before` snapshot.
TEST(FCPPreferencesBackup, aSaveThatFailsHalfWayLeavesThePreviousSavedSetExactlyAsItWas) {
    Folders folders(QStringLiteral("prefs-failed-save"));
    ASSERT_TRUE(FCPPreferencesBackup::save(folders.live, folders.saved));
    const QStringList before = itemsIn(folders.saved);
    // 256 KiB, well above the 64 KiB limit used below, so copying this file is the write that
    // fails.
    test::writeFile(in(folders.live, kMain), QByteArray(256 * 1024, 'n'));
    test::writeFile(in(folders.live, kDestinations), "destinations-v2");
    // With the Workspaces file gone, the save copies kDestinations and then kMain in sorted order.
    // The second copy is therefore kMain, which is why the expected message names
    // com.apple.FinalCut.plist.
    ASSERT_TRUE(QFile::remove(in(folders.live, kWorkspaces)));

    {
        SCOPED_TRACE("the second copy does not match");
        int copies = 0;
        FCPPreferencesBackup::Hooks hooks;
        // afterCopy receives the path of each finished copy. Overwriting only the second one makes
        // its bytes differ from the live file, which the save reports as Problem::mismatch.
        hooks.afterCopy = [&copies](const QString& copy) {
            if (++copies == 2)
                test::writeFile(copy, "cut short");
        };
        const FCPPreferencesBackup::Outcome saved =
            FCPPreferencesBackup::save(folders.live, folders.saved, hooks);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error.problem, Problem::mismatch);
        EXPECT_EQ(
            saved.error.description,
            QStringLiteral("The copy of com.apple.FinalCut.plist does not match. Nothing else was changed."));
        EXPECT_EQ(itemsIn(folders.saved).join(u'\n'), before.join(u'\n'));
    }
    {
        SCOPED_TRACE("the disk fills up during a copy");
        // With 65,536 bytes allowed per file, copying the 262,144-byte main file exceeds the limit
        // partway through.
        const FCPPreferencesBackup::Outcome saved = withFileSizeLimit(
            64 * 1024, [&] { return FCPPreferencesBackup::save(folders.live, folders.saved); });
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error.problem, Problem::fileSystem);
        // "File too large" is the usual system text for EFBIG, the error a write past the
        // process's file size limit returns. The description is expected to carry it.
        EXPECT_TRUE(saved.error.description.contains(QStringLiteral("File too large")))
            << saved.error.description.toStdString();
        EXPECT_EQ(itemsIn(folders.saved).join(u'\n'), before.join(u'\n'));
    }
    {
        SCOPED_TRACE("nothing to save");
        // Every live preference file is removed, so the save finds nothing. It must fail rather
        // than empty the saved set.
        for (const QString& file : FCPPreferencesBackup::preferenceFiles(folders.live))
            ASSERT_TRUE(QFile::remove(file));
        const FCPPreferencesBackup::Outcome saved = FCPPreferencesBackup::save(folders.live, folders.saved);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error.description,
                  QStringLiteral("Final Cut Pro settings were not found in the preferences folder."));
        EXPECT_EQ(itemsIn(folders.saved).join(u'\n'), before.join(u'\n'));
    }
}

TEST(FCPPreferencesBackup, aRestoreThatGoesWrongNeverLosesTheLiveSettings) {
    Folders folders(QStringLiteral("prefs-failed-restore"));
    // The saved main file is 256 KiB, so restoring it under the 64 KiB limit below fails partway
    // through.
    test::writeFile(in(folders.live, kMain), QByteArray(256 * 1024, 's'));
    ASSERT_TRUE(FCPPreferencesBackup::save(folders.live, folders.saved));
    // The live files now differ from the saved ones, so any byte written back from the saved set
    // would show in the reads that follow.
    test::writeFile(in(folders.live, kMain), "settings-now");
    test::writeFile(in(folders.live, kDestinations), "destinations-now");
    // The saved folder is compared once, after all three cases, to show that no failed restore
    // changed it.
    const QStringList saved = test::treeListing(folders.saved);

    {
        SCOPED_TRACE("a copy that does not match never takes the live file's place");
        FCPPreferencesBackup::Hooks hooks;
        // Only the temporary copy for the destinations file is matched by name and corrupted. The
        // other copies stay correct.
        hooks.afterCopy = [](const QString& copy) {
            if (copy.endsWith(QStringLiteral("UserDestinations8.plist.pellimor-tmp")))
                test::writeFile(copy, "cut short");
        };
        const FCPPreferencesBackup::Outcome restored =
            FCPPreferencesBackup::restore(folders.saved, folders.live, false, hooks);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error.problem, Problem::mismatch);
        EXPECT_EQ(test::readAll(in(folders.live, kDestinations)), "destinations-now");
        // The main file also keeps its live content, so nothing from the saved set reached the
        // live folder.
        EXPECT_EQ(test::readAll(in(folders.live, kMain)), "settings-now");
        // A failed restore removes its temporary copies from the live folder.
        EXPECT_EQ(temporaries(folders.live), QStringList());
    }
    {
        SCOPED_TRACE("the disk fills up while the large file is copied");
        // The saved main file is 262,144 bytes against a 65,536-byte limit, so writing its
        // temporary copy fails. The live main file must keep "settings-now".
        const FCPPreferencesBackup::Outcome restored = withFileSizeLimit(
            64 * 1024, [&] { return FCPPreferencesBackup::restore(folders.saved, folders.live, false); });
        ASSERT_FALSE(restored);
        EXPECT_TRUE(restored.error.description.contains(QStringLiteral("File too large")))
            << restored.error.description.toStdString();
        EXPECT_EQ(test::readAll(in(folders.live, kMain)), "settings-now");
        EXPECT_EQ(temporaries(folders.live), QStringList());
    }
    {
        SCOPED_TRACE("a live target that is a link is refused, and nothing is written through it");
        const QString elsewhere = in(folders.root, QStringLiteral("elsewhere.plist"));
        test::writeFile(elsewhere, "not a preference of ours");
        ASSERT_TRUE(QFile::remove(in(folders.live, kMain)));
        // The live main file is replaced by a link to a file outside the live folder. A restore
        // writing to that name would end up in `elsewhere`.
        ASSERT_TRUE(QFile::link(elsewhere, in(folders.live, kMain)));
        const FCPPreferencesBackup::Outcome restored =
            FCPPreferencesBackup::restore(folders.saved, folders.live, false);
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error.problem, Problem::unsafe);
        EXPECT_EQ(restored.error.description, QStringLiteral("Refused to touch com.apple.FinalCut.plist."));
        // The link itself is still in place, and its target's content is unchanged.
        EXPECT_EQ(QFileInfo(in(folders.live, kMain)).symLinkTarget(), elsewhere);
        EXPECT_EQ(test::readAll(elsewhere), "not a preference of ours");
        EXPECT_EQ(temporaries(folders.live), QStringList());
    }
    EXPECT_EQ(test::treeListing(folders.saved).join(u'\n'), saved.join(u'\n'));
}

// HOME, the settings store and the platform services are each swapped for test versions for the
// length of this test. That lets liveFolder, savedFolder and finalCutIsRunning be steered from
// here.
TEST(FCPPreferencesBackup, theLiveCommandsUseTheHomeFolderAndTheSafetyCopyFolderOfTheMoment) {
    const QString home = TestEnv::freshDir(QStringLiteral("prefs-home"));
    test::ScopedEnvironment homeScope("HOME", home);
    test::ScopedSettings settings;
    const auto finalCut = test::FakeFinalCutApp::installed(QStringLiteral("/Applications/Final Cut Pro.app"),
                                                           QStringLiteral("10.8"));
    platform::Services services;
    services.finalCut = finalCut;
    const platform::ScopedServices scope(services);
    // The live folder lies at this fixed path under HOME.
    const QString live =
        in(home, QStringLiteral("Library/Containers/com.apple.FinalCut/Data/Library/Preferences"));
    EXPECT_EQ(FCPPreferencesBackup::liveFolder(), live);
    const QString root = in(TestEnv::freshDir(QStringLiteral("prefs-root")), QStringLiteral("Copies"));
    // savedFolder is derived from the safety-copy folder setting: that folder plus "Final Cut
    // preferences".
    settings.store->setText(QString(SafetyCopy::folderKey), root);
    const QString saved = in(root, QStringLiteral("Final Cut preferences"));
    EXPECT_EQ(FCPPreferencesBackup::savedFolder(), saved);

    struct Case {
        const char* name;
        bool running;
        std::function<void()> prepare;
        Problem expected;
    };
    // Each case's prepare builds on the ones before it. The folder made by the third case is still
    // there when the fourth adds a file that is not a preference file. Every case must still end
    // in refusal.
    const std::vector<Case> cases = {
        {"running, and nothing saved: the refusal comes before any file is looked at", true, [] {},
         Problem::finalCutRunning},
        {"no saved folder", false, [] {}, Problem::noBackup},
        {"an empty saved folder", false, [&] { QDir().mkpath(saved); }, Problem::noBackup},
        {"a saved folder without preference files", false,
         [&] { test::writeFile(in(saved, QStringLiteral("com.apple.FinalCutPro.plist")), "x"); },
         Problem::noBackup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // A non-empty list of process IDs makes the fake report Final Cut Pro as running. An empty
        // list makes it report not running.
        finalCut->setRunning(c.running ? QList<qint64>{4242} : QList<qint64>{});
        EXPECT_EQ(FCPPreferencesBackup::finalCutIsRunning(), c.running);
        const FCPPreferencesBackup::Outcome restored = FCPPreferencesBackup::restoreLive();
        ASSERT_FALSE(restored);
        EXPECT_EQ(restored.error.problem, c.expected);
        // Each refusal's text is exactly what describe gives for its problem.
        EXPECT_EQ(restored.error.description, FCPPreferencesBackup::describe(c.expected));
        // No refused restore creates the live folder.
        EXPECT_FALSE(QFileInfo::exists(live));
    }
    EXPECT_EQ(FCPPreferencesBackup::describe(Problem::noBackup),
              QStringLiteral("There is no saved copy of Final Cut Pro settings yet."));
    EXPECT_EQ(FCPPreferencesBackup::describe(Problem::finalCutRunning),
              QStringLiteral("Quit Final Cut Pro before putting settings back."));

    // Nothing live to save: nothing is created.
    finalCut->setRunning({});
    // The saved folder left by the cases above is removed, so the existence check below can only
    // pass if saveLive creates nothing.
    QDir(saved).removeRecursively();
    const FCPPreferencesBackup::Outcome none = FCPPreferencesBackup::saveLive();
    ASSERT_FALSE(none);
    // The live folder was never created, so saveLive finds no files and reports noneFound.
    EXPECT_EQ(none.error.problem, Problem::noneFound);
    EXPECT_FALSE(QFileInfo::exists(saved));

    // Saved while it runs, put back once it has quit, into a live folder that was removed.
    test::writeFile(in(live, kMain), "settings-v1");
    // Saving is allowed while Final Cut Pro runs; only restoring is refused.
    finalCut->setRunning({4242});
    ASSERT_TRUE(FCPPreferencesBackup::saveLive());
    // The live folder is removed before restoring, so a successful restore must recreate it.
    QDir(live).removeRecursively();
    const FCPPreferencesBackup::Outcome refused = FCPPreferencesBackup::restoreLive();
    ASSERT_FALSE(refused);
    // A restore refused because Final Cut Pro is running creates nothing.
    EXPECT_FALSE(QFileInfo::exists(live));
    finalCut->setRunning({});
    const FCPPreferencesBackup::Outcome restored = FCPPreferencesBackup::restoreLive();
    ASSERT_TRUE(restored) << restored.error.description.toStdString();
    EXPECT_EQ(test::readAll(in(live, kMain)), "settings-v1");

    // A new safety-copy folder: later restores look there, and find nothing yet.
    settings.store->setText(QString(SafetyCopy::folderKey), in(root, QStringLiteral("Elsewhere")));
    // The earlier saved copy lies under root, in "Final Cut preferences". After the setting
    // changes, restoreLive looks in a folder that does not exist and reports noBackup.
    EXPECT_EQ(FCPPreferencesBackup::restoreLive().error.problem, Problem::noBackup);
}

namespace {

// The preference files directly in `folder`, by name, with their bytes.
QMap<QString, QByteArray> setIn(const QString& folder) {
    // QMap keeps its keys sorted, so two sets are equal exactly when they hold the same names with
    // the same bytes, whatever order the files were listed in.
    QMap<QString, QByteArray> set;
    for (const QString& file : FCPPreferencesBackup::preferenceFiles(folder))
        set.insert(QFileInfo(file).fileName(), test::readAll(file));
    return set;
}

// Turns a set into "name=content" pairs, so a failed set comparison shows which files and bytes
// were found.
QString describeSet(const QMap<QString, QByteArray>& set) {
    QStringList items;
    for (auto it = set.begin(); it != set.end(); ++it)
        items.append(it.key() + u'=' + QString::fromUtf8(it.value()));
    return items.join(QStringLiteral(", "));
}

} // namespace

// For each mode, the test runs a save that stops at its first, second, third and later hook call.
// This continues until a save finishes without stopping. Each stopped run must leave either the
// old set or the new one, a restore that succeeds, and a next save that cleans up.
TEST(FCPPreferencesBackup, aSaveStoppedAtAnyMomentLeavesTheOldSetOrTheNewOneAndTheNextSaveTidiesUp) {
    const QString kExtra = QStringLiteral("com.apple.FinalCut.Extra.plist");
    // When withoutExchange is true, the save must work without exchanging two names in one step.
    for (const bool withoutExchange : {false, true}) {
        SCOPED_TRACE(withoutExchange ? "a file system that cannot exchange two names" : "an exchange");
        // Counts the stopped runs. It must end at 10 with an exchange: three copies, the whole
        // set, the commit, and five items. Without an exchange it must end at 11, one more for the
        // moment between two renames.
        int moments = 0;
        for (int stopAt = 1;; ++stopAt) {
            SCOPED_TRACE(stopAt);
            // Every run starts from fresh folders, so no stopped save leaves anything behind for
            // the next run.
            Folders folders(QStringLiteral("prefs-stopped"));
            ASSERT_TRUE(FCPPreferencesBackup::save(folders.live, folders.saved));
            // The user's own things in the saved folder, which every save keeps there.
            test::writeFile(in(folders.saved, QStringLiteral("Notes.txt")), "the user's own");
            // A file with a preference name one level down. It is not part of the saved set,
            // because setIn only looks directly in the folder, and it must survive every save. At
            // this point the saved folder holds five items: the three preference files, Notes.txt
            // and Older.
            test::writeFile(in(folders.saved, QStringLiteral("Older/com.apple.FinalCut.plist")), "kept too");
            const QMap<QString, QByteArray> oldSet = setIn(folders.saved);
            // Beside it, hidden folders and a link that only look like a stopped save's.
            const QString root = QFileInfo(folders.saved).absolutePath();
            const QString outside = in(folders.root, QStringLiteral("Outside"));
            test::writeFile(in(outside, kMain), "not the saved set");
            // Each name differs from the others in one respect: how many or which characters
            // follow the last dash, the case of one letter, the leading dot, or the base name. The
            // next save must leave every one of them and its contents alone.
            const QStringList lookalikes = {
                QStringLiteral(".Final Cut preferences.pellimor-new-1234567"),
                QStringLiteral(".Final Cut preferences.pellimor-new-1234567g"),
                QStringLiteral(".Final Cut preferences.pellimor-New-12345678"),
                QStringLiteral("Final Cut preferences.pellimor-new-12345678"),
                QStringLiteral(".Other.pellimor-old-12345678"),
            };
            for (const QString& name : lookalikes)
                test::writeFile(in(in(root, name), kMain), "someone else's");
            // A link with a hidden, suffixed name, pointing at `outside`. Cleaning up must neither
            // delete it nor follow it into `outside`.
            ASSERT_TRUE(QFile::link(
                outside, in(root, QStringLiteral(".Final Cut preferences.pellimor-old-0000abcd"))));
            // The parent's entries before the stopped save. After the next save the parent must
            // list exactly these again, so every leftover from the stopped save is gone and every
            // lookalike remains.
            QStringList beside =
                QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            // The immediately invoked lambda adds each lookalike's contents to those of `outside`.
            // This lets one comparison cover all of them.
            const QStringList lookalikesBefore = test::treeContents(outside) + [&] {
                QStringList all;
                for (const QString& name : lookalikes)
                    all += test::treeContents(in(root, name));
                return all;
            }();

            // The new set differs from the old in every way a save handles. One file changes and
            // grows, one changes, one disappears and one is added, giving Destinations, Extra and
            // the main file.
            test::writeFile(in(folders.live, kMain), "settings-v2, a little longer");
            test::writeFile(in(folders.live, kDestinations), "destinations-v2");
            ASSERT_TRUE(QFile::remove(in(folders.live, kWorkspaces)));
            test::writeFile(in(folders.live, kExtra), "extra");
            const QMap<QString, QByteArray> newSet = setIn(folders.live);

            bool stopped = false;
            int calls = 0;
            FCPPreferencesBackup::Hooks hooks;
            hooks.withoutExchange = withoutExchange;
            // Each hook call increments the counter, and only the stopAt-th call returns true.
            // `stopped` is true afterwards only when the last call was the chosen one.
            hooks.stopAt = [&](FCPPreferencesBackup::Step) {
                stopped = ++calls == stopAt;
                return stopped;
            };
            const FCPPreferencesBackup::Outcome outcome =
                FCPPreferencesBackup::save(folders.live, folders.saved, hooks);
            // When stopAt is larger than the number of hook calls, the save runs to the end. This
            // is the last run for this mode.
            if (!stopped) {
                ASSERT_TRUE(outcome) << outcome.error.description.toStdString();
                EXPECT_EQ(setIn(folders.saved), newSet);
                break;
            }
            ++moments;
            ASSERT_FALSE(outcome);

            // Whatever the moment, the saved folder holds one whole set, and that is the set a
            // restore puts back. (Without an exchange the saved set is missing for the moment
            // between two renames; the restore puts it back first.)
            const QMap<QString, QByteArray> left = setIn(folders.saved);
            // With an exchange, the saved folder must hold one whole set at every moment. Without
            // one it may briefly hold none, so only the restore below is checked in that mode.
            if (!withoutExchange) {
                EXPECT_TRUE(left == oldSet || left == newSet) << describeSet(left).toStdString();
            }
            // Restoring into a fresh folder shows which set a user would get back at this moment.
            const QString restoredTo = in(folders.root, QStringLiteral("Restored"));
            const FCPPreferencesBackup::Outcome restored =
                FCPPreferencesBackup::restore(folders.saved, restoredTo, false);
            ASSERT_TRUE(restored) << restored.error.description.toStdString();
            const QMap<QString, QByteArray> put = setIn(restoredTo);
            EXPECT_TRUE(put == oldSet || put == newSet) << describeSet(put).toStdString();
            // After the restore, the saved folder holds the same set the restore put back. In the
            // mode without an exchange, this means the restore first put the missing set back in
            // place.
            EXPECT_EQ(setIn(folders.saved), put);

            // The next save makes the new set the saved one, keeps the user's things there,
            // and tidies only what a stopped save of its own left.
            const FCPPreferencesBackup::Outcome next =
                FCPPreferencesBackup::save(folders.live, folders.saved);
            ASSERT_TRUE(next) << next.error.description.toStdString();
            // After any stopped save, a plain save still ends with exactly the new set.
            EXPECT_EQ(setIn(folders.saved), newSet);
            EXPECT_EQ(test::readAll(in(folders.saved, QStringLiteral("Notes.txt"))), "the user's own");
            EXPECT_EQ(test::readAll(in(folders.saved, QStringLiteral("Older/com.apple.FinalCut.plist"))),
                      "kept too");
            // The stopped save's leftovers in the parent are gone, and nothing else there has
            // appeared or disappeared.
            EXPECT_EQ(
                QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                beside);
            const QStringList lookalikesAfter = test::treeContents(outside) + [&] {
                QStringList all;
                for (const QString& name : lookalikes)
                    all += test::treeContents(in(root, name));
                return all;
            }();
            // The lookalikes and the folder the link points at keep exactly the contents they had.
            EXPECT_EQ(lookalikesAfter, lookalikesBefore);
        }
        // Each of the three copies, the whole set, the commit (and the moment between two
        // renames), and each of the five items of the previous set.
        EXPECT_EQ(moments, withoutExchange ? 11 : 10);
    }
}

TEST(FCPPreferencesBackup, aSavedFolderThatIsALinkIsRefusedAndNothingIsWrittenThroughIt) {
    Folders folders(QStringLiteral("prefs-linked"));
    const QString outside = in(folders.root, QStringLiteral("Outside"));
    test::writeFile(in(outside, kMain), "not the saved set");
    // The saved folder's parent must exist before the link can be placed at the saved folder's
    // path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folders.saved).absolutePath()));
    // The saved folder is a link to a folder outside that already holds a matching preference
    // file.
    ASSERT_TRUE(QFile::link(outside, folders.saved));
    const QStringList before = test::treeListing(QFileInfo(folders.saved).absolutePath());
    const QStringList outsideBefore = test::treeListing(outside);

    // The live folder holds valid files, so the only reason for refusal is the link.
    const FCPPreferencesBackup::Outcome saved = FCPPreferencesBackup::save(folders.live, folders.saved);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error.problem, Problem::unsafe);
    // The refusal names the saved folder's last path component.
    EXPECT_EQ(saved.error.description, QStringLiteral("Refused to touch Final Cut preferences."));
    // The folder the link points at is unchanged, so nothing was written through the link.
    EXPECT_EQ(test::treeListing(outside), outsideBefore);
    // The parent listing is unchanged too, so the save also left no new item or temporary copy
    // beside the link.
    EXPECT_EQ(test::treeListing(QFileInfo(folders.saved).absolutePath()), before);
}
