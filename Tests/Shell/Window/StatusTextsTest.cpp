/*
 * Checks the window's status-bar and menu texts: the version label from bundle info, scan progress
 * and the resume tip, the library summary line with its count of hidden backup libraries, the
 * empty-state texts of a filtered view, and the entries of a table row's context menu. Two small
 * helpers build a library with a chosen number of projects and bytes, and a bare scan job at a
 * chosen root index. The summary and menu tests run on a window catalogue harness, setting drive
 * roles by volume identifier or by name and recording whether the drive is plugged in.
 */
#include "Shell/StatusTexts.h"

#include "App/AppSettings.h"
#include "Catalogue/Scan/ScanHost.h"
#include "Sidebar/SidebarFilter.h"
#include "Tables/TableRowMenu.h"
#include "Tests/Fakes/FakeMainBundle.h"
#include "Tests/Harness/WindowCatalog.h"

#include <QList>
#include <gtest/gtest.h>
#include <memory>

using namespace pellimor;
using test::eventNamed;
using test::libraryAt;
using test::projectNamed;

namespace {

// All the projects go into one event named "Day" whose size is originalSize, so the summary's byte
// figure for this library is that argument: 2'500'000 reads as "2.5 MB".
LibraryInfo withProjects(LibraryInfo library, int projects, qint64 originalSize) {
    EventInfo event = eventNamed(QStringLiteral("Day"), originalSize);
    for (int i = 0; i < projects; ++i)
        event.projects.append(projectNamed(QStringLiteral("Cut %1").arg(i)));
    library.events.append(event);
    return library;
}

// Only roots and rootIndex are set; every other field of the job keeps its default.
ScanJob jobOf(qint64 rootIndex, QStringList roots) {
    ScanJob job;
    job.roots = std::move(roots);
    job.rootIndex = rootIndex;
    return job;
}

} // namespace

// The label reads "v<short version> (<build>)" only when both keys are present and both hold
// strings; a missing key, a number or a list in either gives an empty label.
TEST(StatusTextsTest, VersionLabelNeedsBothKeysAsText) {
    struct Case {
        const char* name;
        QVariantMap info;
        QString expected;
    };
    const Case cases[] = {
        {"both", {{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "345"}}, "v1.2 (345)"},
        {"no build", {{"CFBundleShortVersionString", "1.2"}}, ""},
        {"no version", {{"CFBundleVersion", "345"}}, ""},
        {"build as a number", {{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", 345}}, ""},
        {"version as a list",
         {{"CFBundleShortVersionString", QStringList{"1.2"}}, {"CFBundleVersion", "345"}},
         ""},
        {"empty list", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusTexts::versionLabel(c.info), c.expected);
    }
    // From the program's own bundle.
    const platform::ScopedServices scope(
        test::FakeMainBundle::services(std::make_shared<test::FakeMainBundle>(
            QVariantMap{{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "345"}})));
    // The scope installs a fake main bundle while it lives, so the overload without arguments
    // reads these values from the program's own bundle.
    EXPECT_EQ(StatusTexts::versionLabel(), QStringLiteral("v1.2 (345)"));
}

// Text appears only once the total is known and positive: no figures, 0 of 0 and a negative total
// all give nothing, while 0 done out of 10 still shows.
TEST(StatusTextsTest, ProgressCountsOnlyOnceATotalIsKnown) {
    EXPECT_EQ(StatusTexts::progressText(std::nullopt, std::nullopt), QString());
    EXPECT_EQ(StatusTexts::progressText(0, 0), QString());
    EXPECT_EQ(StatusTexts::progressText(3, -1), QString());
    EXPECT_EQ(StatusTexts::progressText(0, 10), QStringLiteral("0/10 libraries"));
    EXPECT_EQ(StatusTexts::progressText(3, 10), QStringLiteral("3/10 libraries"));
}

// Paused controls show only for a paused scan while no other scan runs. The tip clamps the root
// index into the list: 3 and 40 both name the last root, -2 names the first, and with no roots the
// tip names none.
TEST(StatusTextsTest, PausedControlsAndTheResumeTipNamingTheRoot) {
    EXPECT_TRUE(StatusTexts::showsPausedControls(true, false));
    EXPECT_FALSE(StatusTexts::showsPausedControls(true, true)); // another scan runs
    EXPECT_FALSE(StatusTexts::showsPausedControls(false, false));

    const QStringList roots{"/Volumes/A", "/Volumes/B", "/Volumes/C"};
    struct Case {
        qint64 index;
        QStringList roots;
        QString expected;
    };
    const QString of = QStringLiteral("Carry on the interrupted scan of ");
    const Case cases[] = {
        {1, roots, of + "/Volumes/B"},  // at
        {3, roots, of + "/Volumes/C"},  // just past the end
        {40, roots, of + "/Volumes/C"}, // far past it
        {-2, roots, of + "/Volumes/A"}, // before the first
        {0, {}, "Carry on the interrupted scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(StatusTexts::resumeTip(jobOf(c.index, c.roots)), c.expected);
    }
}

class StatusSummaryTest : public ::testing::Test {
protected:
    test::WindowCatalog w;
};

// An empty list still prints all three parts, and a count of one stays plural. The hidden count is
// taken from the catalogue's libraries, not from the list passed in, which here holds only plain.
TEST_F(StatusSummaryTest, CountsStayPluralAndHiddenBackupLibrariesAreCountedByIdentifierThenName) {
    EXPECT_EQ(StatusTexts::summary({}, *w.catalog, false),
              QStringLiteral("0 libraries · 0 projects · Zero KB"));

    const LibraryInfo one = withProjects(libraryAt("/Volumes/Media/One.fcpbundle"), 1, 2'500'000);
    EXPECT_EQ(StatusTexts::summary({one}, *w.catalog, false),
              QStringLiteral("1 libraries · 1 projects · 2.5 MB"));

    // Bytes saturate rather than wrap.
    const LibraryInfo huge = withProjects(libraryAt("/Volumes/Media/Huge.fcpbundle"), 0,
                                          std::numeric_limits<qint64>::max() / 2 + 1);
    // Three libraries of just over half the qint64 maximum each sum past it; a wrapped total would
    // turn negative and print a minus sign.
    EXPECT_FALSE(StatusTexts::summary({huge, huge, huge}, *w.catalog, false).contains(u'-'));

    // Backup drives: the role under the volume's identifier wins over the one under its name.
    LibraryInfo byId = libraryAt("/Volumes/Twin/ById.fcpbundle", "Twin");
    byId.volumeUUID = QStringLiteral("UUID-1");
    LibraryInfo nameOnly = libraryAt("/Volumes/Spare/ByName.fcpbundle", "Spare");
    LibraryInfo idSaysWorking = libraryAt("/Volumes/Twin2/Working.fcpbundle", "Spare");
    idSaysWorking.volumeUUID = QStringLiteral("UUID-2");
    const LibraryInfo plain = libraryAt("/Volumes/Media/Plain.fcpbundle");
    w.setLibraries({byId, nameOnly, idSaysWorking, plain});

    // Nothing on a backup drive: no third separator, whatever the setting.
    EXPECT_EQ(StatusTexts::summary({plain}, *w.catalog, true),
              QStringLiteral("1 libraries · 0 projects · Zero KB"));

    // Trace: byId is backup through UUID-1, nameOnly through its name Spare, and idSaysWorking,
    // though its identifier is "working", through the same name Spare, which makes three.
    w.setDriveRoles({{"UUID-1", "backup"}, {"Spare", "backup"}, {"UUID-2", "working"}});
    // With the identifier's "working", the name's "backup" still counts (either role is enough).
    EXPECT_EQ(StatusTexts::summary({plain}, *w.catalog, true),
              QStringLiteral("1 libraries · 0 projects · Zero KB · 3 on backup drives hidden"));
    EXPECT_EQ(StatusTexts::summary({plain}, *w.catalog, false),
              QStringLiteral("1 libraries · 0 projects · Zero KB"));

    // With only the name Twin marked, byId counts by its name alone, giving one.
    w.setDriveRoles({{"Twin", "backup"}});
    EXPECT_EQ(StatusTexts::summary({plain}, *w.catalog, true),
              QStringLiteral("1 libraries · 0 projects · Zero KB · 1 on backup drives hidden"));
}

// The unfiltered window shows the catalogue's own list, whose sums the catalogue keeps as
// records come and go: they must add up to what the libraries shown hold, with backup drives
// hidden or not, and copies the settings leave out left out.
TEST_F(StatusSummaryTest, TheUnfilteredListSumsUpAsItsLibrariesDoAsRecordsComeAndGo) {
    // Trace of the first check with backups shown: One (1 project, 2.5 MB), Old on Vault (2, 3 MB)
    // and Two (3, 0.5 MB) make 3 libraries, 6 projects and 6 MB; the SafetyNet copy's 4 projects
    // and 9 MB are left out.
    LibraryInfo backup = withProjects(libraryAt("/Volumes/Vault/Old.fcpbundle", "Vault"), 2, 3'000'000);
    backup.volumeUUID = QStringLiteral("UUID-V");
    w.setLibraries({withProjects(libraryAt("/Volumes/Media/One.fcpbundle"), 1, 2'500'000), backup,
                    withProjects(libraryAt("/Volumes/Media/SafetyNet/One.fcpbundle"), 4, 9'000'000),
                    withProjects(libraryAt("/Volumes/Media/Two.fcpbundle"), 3, 500'000)});
    w.setDriveRoles({{"UUID-V", "backup"}});
    // The scan host places and drops records the way a scan would, so the catalogue's kept sums
    // move with them.
    const std::unique_ptr<ScanHost> host = w.catalog->scanHost();

    // The same libraries in a list of its own, which the summary can only walk.
    const auto walked = [&](const QList<LibraryInfo>& visible, bool hideBackups) {
        return StatusTexts::summary(QList<LibraryInfo>(visible.cbegin(), visible.cend()), *w.catalog,
                                    hideBackups);
    };
    // For both values of the hide-backups setting the summary of the catalogue's unfiltered list
    // must match the walked copy; the literal text is checked only while backups are shown.
    const auto check = [&](const char* when, const QString& expectedWhileShown) {
        SCOPED_TRACE(when);
        for (const bool hide : {false, true}) {
            AppSettings::setHideBackups(hide);
            const QList<LibraryInfo> visible = SidebarFilter::visibleLibraries(*w.catalog, {});
            EXPECT_EQ(StatusTexts::summary(visible, *w.catalog, hide), walked(visible, hide));
            if (!hide) {
                EXPECT_EQ(StatusTexts::summary(visible, *w.catalog, hide), expectedWhileShown);
            }
        }
    };
    check("as loaded", QStringLiteral("3 libraries · 6 projects · 6 MB"));

    // Adds New on Vault (5, 1 MB) and reads Two again with 6 projects and 4 MB: 4 libraries,
    // 1+2+5+6 = 14 projects, 2.5+3+1+4 = 10.5 MB.
    host->placeLibraries({withProjects(libraryAt("/Volumes/Vault/New.fcpbundle", "Vault"), 5, 1'000'000),
                          withProjects(libraryAt("/Volumes/Media/Two.fcpbundle"), 6, 4'000'000)},
                         {});
    check("a library added on the backup drive, one read again",
          QStringLiteral("4 libraries · 14 projects · 10.5 MB"));

    // Dropping One removes its 1 project and 2.5 MB: 3 libraries, 13 projects, 8 MB.
    host->placeLibraries({}, {QStringLiteral("/Volumes/Media/One.fcpbundle")});
    check("a library gone", QStringLiteral("3 libraries · 13 projects · 8 MB"));
}

// Empty text or text of whitespace alone, spaces, newline or tab, does not count as searching; a
// term padded with spaces does. The symbol and explanation are chosen by that answer.
TEST(StatusTextsTest, FilteredEmptyStateFollowsTheAppliedSearchTerms) {
    for (const QString& text : {QString(), QStringLiteral("   "), QStringLiteral("\n\t")}) {
        EXPECT_FALSE(StatusTexts::searching(text));
    }
    EXPECT_TRUE(StatusTexts::searching(QStringLiteral(" C0006 ")));
    EXPECT_EQ(StatusTexts::filteredSymbol(true), QStringLiteral("magnifyingglass"));
    EXPECT_EQ(StatusTexts::filteredSymbol(false), QStringLiteral("line.3.horizontal.decrease.circle"));
    EXPECT_EQ(StatusTexts::filteredExplanation(true),
              QStringLiteral("Try fewer words, or open the magnifying glass and turn on All fields."));
    EXPECT_EQ(StatusTexts::filteredExplanation(false),
              QStringLiteral("The sidebar filter hides everything. Show Everything to clear it."));
}

class TableRowMenuTest : public ::testing::Test {
protected:
    test::WindowCatalog w;
};

// One library on the harness drive with an event and a project gives a row for each mode, keyed by
// the path and then the names joined with "|". Each row shows the same five labels, all enabled
// while the drive is recorded as plugged in and all disabled otherwise, and opens the same library
// either way.
TEST_F(TableRowMenuTest, EntriesFollowTheRowsLibraryAndItsDrive) {
    const QString path = w.folderOnDrive(QStringLiteral("Cut.fcpbundle"));
    LibraryInfo library = libraryAt(path, QFileInfo(w.drive).fileName());
    EventInfo event = eventNamed(QStringLiteral("Day 1"));
    event.projects.append(projectNamed(QStringLiteral("Edit")));
    library.events.append(event);
    w.setLibraries({library});

    const QStringList titles{"Open in Final Cut Pro", "Open Enclosing Folder", "Reveal in Finder",
                             "Rescan Data", "Free Up Space…"};
    struct Case {
        Mode mode;
        QString row;
    };
    const Case rows[] = {
        {Mode::libraries, path}, {Mode::events, path + "|Day 1"}, {Mode::projects, path + "|Day 1|Edit"}};
    for (const bool plugged : {true, false}) {
        w.recordDrive(plugged);
        for (const Case& c : rows) {
            SCOPED_TRACE(rawValue(c.mode).toStdString() + (plugged ? " online" : " offline"));
            const QList<RowMenu::Entry> entries = TableRowMenu::entries(*w.catalog, c.mode, c.row);
            QStringList shown;
            for (const RowMenu::Entry& entry : entries) {
                shown.append(entry.label);
                EXPECT_EQ(entry.enabled, plugged) << entry.label.toStdString();
            }
            EXPECT_EQ(shown, titles); // never "Find Missing Files…"
            // The separator sits before the fourth entry, "Rescan Data".
            EXPECT_EQ(entries.value(3).separatorBefore, true);
            // A double click opens the library even while its drive is away.
            EXPECT_EQ(TableRowMenu::openTarget(*w.catalog, c.mode, c.row), library);
        }
    }
    // Rows that map to no library: an empty menu and nothing to open.
    for (const std::optional<QString>& row :
         {std::optional<QString>(), std::optional<QString>("/Volumes/Gone/Other.fcpbundle|Day 1"),
          std::optional<QString>(path + ".old|Day 1")}) {
        // No row, a row on an unknown drive, and a path that only begins with the library's path
        // all resolve to no library.
        EXPECT_TRUE(TableRowMenu::entries(*w.catalog, Mode::events, row).isEmpty());
        EXPECT_EQ(TableRowMenu::openTarget(*w.catalog, Mode::events, row), std::nullopt);
    }
}
