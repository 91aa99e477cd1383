// The missing-files sheet, offscreen, over a window of its own and opened as the main window opens
// it, on libraries on disk: opening it for a request, the places and the search filling the rows,
// Stop and Close during a search, the table's menu and double click, the drive picker, saving the
// list, the detail panel, and putting found files back. The main window's part (the request it
// keeps while the sheet is open) is the Shell's test.

#include "MissingFiles/Views/MissingFilesSheet.h"

#include "Catalogue/Reader/LibraryReader.h"
#include "Catalogue/Store/Catalog.h"
#include "MissingFiles/MissingFilesController.h"
#include "MissingFiles/Views/MissingDetailPanel.h"
#include "MissingFiles/Views/MissingTableDelegate.h"
#include "MissingFiles/Views/MissingTableModel.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/RecordingFileManager.h"
#include "Tests/Fakes/ScriptedPrompts.h"
#include "Tests/Fixtures/FixtureFiles.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/RereadCounter.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/SheetFit.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/TreeListing.h"
#include "Tests/Harness/ViewHarness.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/DialogPrompts.h"
#include "Widgets/GrowToFit.h"
#include "Widgets/UiFont.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;
namespace FixtureFiles = pellimor::fixtures::FixtureFiles;

namespace {

// What the sheet opens over: a window, the catalogue, the prompts the window answers with, and
// drives under a volumes root of its own.
struct SheetWindow : test::ViewHarness {
    SheetWindow() : ViewHarness(QStringLiteral("missing-files")) {}

    // What the sheet asks its questions through, as the window hands it (its prompts of the
    // moment, scripted unless a test puts others in their place).
    Prompts& currentPrompts() const { return shownPrompts ? *shownPrompts : *prompts; }
    // Opens the sheet for `libraries` as the main window does (SheetPresenter::missingFiles):
    // window-modal, its work owned by the application and told when the sheet has closed.
    void request(const QList<LibraryInfo>& libraries) {
        // The controller's parent is the application, not the sheet, so it can outlive the sheet.
        auto* controller =
            new MissingFilesController(catalog(), MissingRequest(libraries), QCoreApplication::instance());
        // The lambda reads currentPrompts each time it is called, not when the sheet is made. A
        // shownPrompts set after this point is still used.
        auto* opened = new MissingFilesSheet(
            *controller, [this]() -> Prompts& { return currentPrompts(); }, &main);
        test::openSheet(opened, controller);
        // Lets the queued work run so the sheet is settled before the test looks at it.
        drain();
    }

    // Tests fill its answers (folders, saveFiles, answers). They then read back what was asked
    // (questions, folderChoices, saveChoices).
    const std::shared_ptr<test::ScriptedPrompts> prompts = std::make_shared<test::ScriptedPrompts>();
    // Null unless a test sets it. When set, it takes the place of the scripted prompts.
    std::shared_ptr<Prompts> shownPrompts;
};

class MissingFilesSheetTest : public ::testing::Test {
protected:
    // Only Studio and Archive are plugged in. Every link points into /Volumes/Field, so all three
    // targets are missing: two in Film on Studio, one in Trip on Archive.
    void SetUp() override {
        window.create();
        studio = window.plugDrive(QStringLiteral("Studio"));
        archive = window.plugDrive(QStringLiteral("Archive"));
        film = library(QStringLiteral("Film"), studio,
                       {"/Volumes/Field/Shoot/Card 1/A001.mov", "/Volumes/Field/B.mov"});
        trip = library(QStringLiteral("Trip"), archive, {"/Volumes/Field/Trip/C.mov"});
        window.show();
        // Building the fixture may have asked questions. Clearing them lets each test count only
        // its own.
        window.prompts->questions.clear();
    }

    void TearDown() override {
        // Rejects every sheet still open so none outlives the test. The drain then lets what the
        // rejects queued run.
        for (MissingFilesSheet* open : openSheets())
            open->reject();
        window.drain();
    }

    // A library whose one event links to `targets`, catalogued as the catalogue reads it.
    LibraryInfo library(const QString& name, const QString& drive, const QStringList& targets) {
        // Writes a library on `drive` whose one event links each target under the target's file
        // name. The library is then read back as the catalogue reads it.
        fixtures::LibraryBuilder builder(name);
        fixtures::LibraryBuilder::Event& event = builder.event(QStringLiteral("Day 1"));
        for (const QString& target : targets)
            event.mediaLink(QFileInfo(target).fileName(), target);
        const QString path = builder.write(drive);
        QList<MediaEntry> media;
        LibraryInfo read = LibraryReader::read(path, LibraryReader::signature(path), media);
        // The volume name is the drive folder's last component, for example "Studio".
        read.volumeName = QFileInfo(drive).fileName();
        QList<LibraryInfo> all = window.catalog().libraries();
        all.append(read);
        // Seeded with every library already catalogued plus the new one, so earlier libraries stay
        // listed.
        window.catalog().seed({.libraries = all});
        return read;
    }

    QList<MissingFilesSheet*> openSheets() const {
        return test::visibleChildren<MissingFilesSheet>(window.main);
    }
    MissingFilesSheet* sheet() const { return test::theOneVisible<MissingFilesSheet>(window.main); }
    const MissingSheetState& state() const { return sheet()->controller()->state(); }
    template <typename T> T* child(const char* name) const {
        return sheet()->findChild<T*>(QLatin1String(name));
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // isVisibleTo(sheet()) asks whether the widget would show inside the sheet, whatever the
    // sheet's own visibility.
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(sheet()); }
    // Place boxes share the object name "place" and are told apart by their "path" property.
    // Returns null when no place has that path.
    QCheckBox* place(const QString& path) const {
        for (QCheckBox* box : sheet()->findChildren<QCheckBox*>(QStringLiteral("place")))
            if (box->property("path").toString() == path)
                return box;
        return nullptr;
    }
    // Reads one cell of the sheet's model for the given role.
    QString cell(int row, MissingSheet::Column column, int role = Qt::DisplayRole) const {
        return sheet()->model()->index(row, int(column)).data(role).toString();
    }

    // Opens the sheet for `libraries` and waits until it has read them.
    void open(const QList<LibraryInfo>& libraries) {
        // Fails the calling test through ASSERT if no sheet shows or loading never ends. Callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        window.request(libraries);
        ASSERT_NE(sheet(), nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return !state().loading; }));
        window.drain();
    }
    // Presses the search button and waits for the search to complete. The spy goes with this
    // call, so a later search of the same sheet reaches nothing of it.
    bool find() {
        // The spy is made before the click, so even a search that ends at once is caught.
        const QSignalSpy finished(sheet()->controller(), &MissingFilesController::searchFinished);
        button("find")->click();
        // The comma makes the drain run only after the finish has been seen. A timeout returns
        // false without draining.
        return test::waitUntil([&] { return !finished.isEmpty(); }) && (window.drain(), true);
    }
    // A fresh folder holding a file of 100 bytes under each name.
    static QString folderWith(const QString& hint, const QStringList& names) {
        // The canonical spelling, with any links resolved, so the expected paths equal the paths
        // the search lists.
        const QString folder = QFileInfo(test::TestEnv::freshDir(hint)).canonicalFilePath();
        for (const QString& name : names)
            FixtureFiles::writeRandom(folder + u'/' + name, 100);
        return folder;
    }
    // Adds `folder` to the places, ticked, through "Add Folder…".
    void addFolder(const QString& folder) {
        // Queues one answer for the folder chooser that the click opens.
        window.prompts->folders = {QStringList{folder}};
        button("addFolder")->click();
    }

    // Clicks the table's row `row`, with Ctrl to add it to the selection.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        const QTableView* table = sheet()->table();
        // Clicks the centre of the row's first column.
        const QRect rect = table->visualRect(sheet()->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    // The detail panel's line of `path`, if it shows one.
    QWidget* pathLine(const QString& path) const {
        // Path lines carry the object name "pathLine" and a "path" property.
        for (QWidget* line : sheet()->detailPanel()->findChildren<QWidget*>(QStringLiteral("pathLine")))
            if (line->property("path").toString() == path)
                return line;
        return nullptr;
    }
    // What a found line offers, in order: its mark and its buttons.
    QStringList offers(const QString& path) const {
        QWidget* line = pathLine(path);
        if (!line)
            return {};
        QStringList shown;
        // The mark label, when there is one, comes first. The buttons follow in child order.
        if (const auto* mark = line->findChild<QLabel*>(QStringLiteral("mark")))
            shown.append(mark->text());
        for (const QPushButton* each : line->findChildren<QPushButton*>())
            shown.append(each->text());
        return shown;
    }
    void press(const QString& path, const char* control) {
        QWidget* line = pathLine(path);
        // The ASSERTs leave only this helper, so the test goes on after a failed press.
        ASSERT_NE(line, nullptr) << path.toStdString();
        auto* pressed = line->findChild<QPushButton*>(QLatin1String(control));
        ASSERT_NE(pressed, nullptr) << control;
        pressed->click();
        // Drains so the panel is drawn again before the next look.
        window.drain();
    }
    QStringList actions(QMenu* menu) const {
        QStringList titles;
        for (const QAction* action : menu->actions())
            titles.append(action->text());
        return titles;
    }

    SheetWindow window;
    // The sheet lists HOME among its places (the first test ticks it). The scope keeps HOME at
    // this fresh folder for the fixture's whole life.
    const QString home =
        QFileInfo(test::TestEnv::freshDir(QStringLiteral("missing-home"))).canonicalFilePath();
    test::ScopedEnvironment homeScope{"HOME", home};
    // Installed as the platform's file services, it records each path opened and revealed for
    // tests to read back.
    const std::shared_ptr<test::RecordingFileManager> files = std::make_shared<test::RecordingFileManager>();
    platform::ScopedServices filesScope{test::RecordingFileManager::services(files)};
    QString studio;
    QString archive;
    LibraryInfo film;
    LibraryInfo trip;
};

TEST_F(MissingFilesSheetTest, aRequestOpensTheSheetAndASearchOfAFolderFillsTheRows) {
    const QString folder = QFileInfo(test::TestEnv::freshDir(QStringLiteral("footage"))).canonicalFilePath();
    const QString found = folder + "/Other/Shoot/Card 1/A001.mov";
    FixtureFiles::writeRandom(found, 100);
    // A second A001.mov elsewhere in the folder gives the row's found cell its "(+1 more)".
    FixtureFiles::writeRandom(folder + "/Copies/A001.mov", 100);
    ASSERT_NO_FATAL_FAILURE(open({film}));
    // At least 820 points, or the whole width of a screen narrower than that.
    const int roomWidth = sheetRoom(sheet()).width() - (sheet()->frameGeometry().width() - sheet()->width());
    EXPECT_GE(sheet()->minimumWidth(), std::min(int(UiFont::pixels(820)), roomWidth));
    EXPECT_EQ(child<QLabel>("sheetTitle")->text(), QStringLiteral("Missing files"));
    EXPECT_TRUE(child<QLabel>("summary")->text().startsWith(
        QStringLiteral("2 linked originals can't be found, in 1 library. ")));
    EXPECT_FALSE(shown("drivePicker")) << "one drive";
    EXPECT_TRUE(child<QLabel>("detailHint")->text().startsWith(QStringLiteral("Click a row above")));
    ASSERT_EQ(sheet()->model()->rowCount(), 2);
    EXPECT_EQ(cell(0, MissingSheet::Column::file), QStringLiteral("A001.mov"));
    EXPECT_EQ(cell(0, MissingSheet::Column::wasAt), QStringLiteral("/Volumes/Field/Shoot/Card 1"));
    EXPECT_TRUE(cell(0, MissingSheet::Column::found).isEmpty()) << "nothing searched yet";
    EXPECT_EQ(button("find")->text(), QStringLiteral("Find Files"));
    EXPECT_TRUE(button("find")->isDefault());
    EXPECT_TRUE(child<QCheckBox>("useCatalog")->isChecked());

    // The catalogue off and nothing ticked: nothing to look in.
    child<QCheckBox>("useCatalog")->click();
    EXPECT_FALSE(button("find")->isEnabled());
    ASSERT_NE(place(home), nullptr);
    place(home)->click();
    EXPECT_TRUE(button("find")->isEnabled());
    place(home)->click();

    // A folder added through the chooser is listed, ticked; adding it again changes nothing.
    window.prompts->folders = {QStringList{folder}, QStringList{folder}};
    button("addFolder")->click();
    button("addFolder")->click();
    ASSERT_EQ(window.prompts->folderChoices.size(), 2);
    EXPECT_EQ(window.prompts->folderChoices.first().button, QStringLiteral("Add"));
    EXPECT_EQ(window.prompts->folderChoices.first().message,
              QStringLiteral("Choose folders to look in for the missing files."));
    ASSERT_NE(place(folder), nullptr);
    EXPECT_TRUE(place(folder)->isChecked());
    EXPECT_EQ(state().extra, QStringList{folder});
    EXPECT_TRUE(button("find")->isEnabled());

    const QStringList before = test::treeListing(folder);
    const QStringList libraryBefore = test::treeListing(film.path);
    ASSERT_TRUE(find());
    EXPECT_EQ(state().searchedIn, QStringList{folder});
    // The cell shows the first found path and a count of the rest. The tooltip lists every path
    // under the lower-case key "a001.mov".
    EXPECT_EQ(cell(0, MissingSheet::Column::found), found + QStringLiteral("  (+1 more)"));
    EXPECT_EQ(cell(0, MissingSheet::Column::found, Qt::ToolTipRole),
              state().found.value("a001.mov").join(u'\n'));
    // The found path ends in Shoot/Card 1/A001.mov, as the link did under /Volumes/Field, but on
    // another root. That is why the row reads "Same folders, other drive", in green.
    EXPECT_EQ(cell(0, MissingSheet::Column::match), QStringLiteral("Same folders, other drive"));
    EXPECT_EQ(sheet()
                  ->model()
                  ->index(0, int(MissingSheet::Column::match))
                  .data(MissingTableModel::kToneRole)
                  .toInt(),
              int(Tone::green));
    EXPECT_EQ(cell(1, MissingSheet::Column::found), QStringLiteral("Not found"));
    EXPECT_TRUE(shown("note"));
    EXPECT_TRUE(child<QLabel>("note")->text().startsWith(
        QStringLiteral("1 of 2 found by name; 1 of them are strong matches")));
    // After a search the button's text changes and it is no longer the default.
    EXPECT_EQ(button("find")->text(), QStringLiteral("Find Again"));
    EXPECT_FALSE(button("find")->isDefault());
    EXPECT_FALSE(shown("stop"));
    EXPECT_EQ(test::treeListing(folder), before);
    EXPECT_EQ(test::treeListing(film.path), libraryBefore);
    // The widths handed to the fitter follow the rows.
    EXPECT_GT(sheet()->columnWidths().value("Found"), sheet()->columnWidths().value("Match"));

    // Escape closes it, and its work goes with it.
    const QPointer<MissingFilesController> work = sheet()->controller();
    QTest::keyClick(sheet(), Qt::Key_Escape);
    window.drain();
    EXPECT_TRUE(openSheets().isEmpty());
    EXPECT_TRUE(window.goesLater(work));
}

TEST_F(MissingFilesSheetTest, theMenuAndTheDoubleClickActOnTheFirstRowOfTheSet) {
    const QString folder = QFileInfo(test::TestEnv::freshDir(QStringLiteral("menu"))).canonicalFilePath();
    FixtureFiles::writeRandom(folder + "/A001.mov", 100);
    ASSERT_NO_FATAL_FAILURE(open({film}));
    window.prompts->folders = {QStringList{folder}};
    button("addFolder")->click();
    ASSERT_TRUE(find());
    // Row 0 is A001.mov, found in the folder. Row 1 is B.mov, found nowhere.
    const MissingFile a = state().all.at(0);
    const MissingFile b = state().all.at(1);

    // A row with a found file: the file's two items first.
    std::unique_ptr<QMenu> menu = sheet()->rowMenu({b.id(), a.id()});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actions(menu.get()), (QStringList{"Quick Look Found File", "Reveal Found File in Finder",
                                                "Copy File Name", "Reveal Library in Finder"}));
    menu->actions().at(0)->trigger();
    // Quick Look goes to the file services, and the sheet keeps no preview of its own.
    EXPECT_EQ(files->opened, QStringList{folder + "/A001.mov"});
    EXPECT_FALSE(state().previewURL.has_value());
    menu->actions().at(1)->trigger();
    // The clipboard is changed first so the effect of Copy File Name can be seen.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    menu->actions().at(2)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A001.mov"));
    menu->actions().at(3)->trigger();
    // Reveal Found File, then Reveal Library, in that order.
    EXPECT_EQ(files->revealed, (QStringList{folder + "/A001.mov", film.path}));

    // A row without one.
    menu = sheet()->rowMenu({b.id()});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actions(menu.get()), (QStringList{"Copy File Name", "Reveal Library in Finder"}));
    // An id matching no row gives no menu.
    EXPECT_EQ(sheet()->rowMenu({QStringLiteral("not a row")}), nullptr);

    // A double click reveals the first found text that exists, and nothing without one.
    files->revealed.clear();
    const QTableView* table = sheet()->table();
    const QRect second = table->visualRect(sheet()->model()->index(1, 0));
    // Row 1 has nothing found, so its double click reveals nothing.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(files->revealed.isEmpty());
    const QRect first = table->visualRect(sheet()->model()->index(0, 0));
    // Clicking row 0 first makes it the selection. The double click then reveals its found file.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(files->revealed, QStringList{folder + "/A001.mov"});
    EXPECT_EQ(state().selection, QSet<QString>{a.id()});
}

TEST_F(MissingFilesSheetTest, theDrivePickerNarrowsTheRowsAndTheSaveList) {
    ASSERT_NO_FATAL_FAILURE(open({film, trip}));
    ASSERT_TRUE(shown("drivePicker"));
    auto* drives = child<QComboBox>("driveBox");
    // Each entry counts missing rows: 3 in all, 1 on Archive, 2 on Studio.
    ASSERT_EQ(drives->count(), 3);
    EXPECT_EQ(drives->itemText(0), QStringLiteral("All drives (3)"));
    EXPECT_EQ(drives->itemText(1), QStringLiteral("Archive only (1)"));
    EXPECT_EQ(drives->itemText(2), QStringLiteral("Studio only (2)"));
    EXPECT_EQ(sheet()->model()->rowCount(), 3);

    // All drives, two libraries: the plain name.
    const QString folder = test::TestEnv::freshDir(QStringLiteral("lists"));
    window.prompts->saveFiles = {folder + "/missing files.txt"};
    button("saveList")->click();
    ASSERT_EQ(window.prompts->saveChoices.size(), 1);
    // With all drives shown and two libraries, the suggested name is the plain "missing
    // files.txt".
    EXPECT_EQ(window.prompts->saveChoices.at(0).suggestedName, QStringLiteral("missing files.txt"));
    EXPECT_EQ(window.prompts->saveChoices.at(0).nameFilter, QStringLiteral("Plain text (*.txt)"));
    EXPECT_EQ(child<QLabel>("note")->text(), QStringLiteral("Saved the list to missing files.txt."));
    EXPECT_TRUE(test::readAll(folder + "/missing files.txt").contains("Library: Trip  (Archive)"));

    // setCurrentIndex alone does not emit activated, so the test emits it as a user's choice
    // would.
    drives->setCurrentIndex(2);
    Q_EMIT drives->activated(2);
    EXPECT_EQ(state().drive, QStringLiteral("Studio"));
    EXPECT_EQ(sheet()->model()->rowCount(), 2);
    EXPECT_TRUE(child<QLabel>("summary")->text().startsWith(QStringLiteral("2 linked originals")));
    // A cancelled save panel changes nothing; then the drive's one library names the file.
    button("saveList")->click();
    window.prompts->saveFiles = {folder + "/Film - missing files.txt"};
    button("saveList")->click();
    ASSERT_EQ(window.prompts->saveChoices.size(), 3);
    EXPECT_EQ(window.prompts->saveChoices.at(2).suggestedName, QStringLiteral("Film - missing files.txt"));
    const QByteArray saved = test::readAll(folder + "/Film - missing files.txt");
    EXPECT_TRUE(saved.contains("Library: Film  (Studio)"));
    EXPECT_FALSE(saved.contains("Trip"));
}

// The window's own save panel: only plain-text files are offered, and a name typed without an
// extension is saved as a text file.
TEST_F(MissingFilesSheetTest, theSavePanelOffersPlainTextOnly) {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("panel"));
    FixtureFiles::writeRandom(folder + "/A001.mov", 10);
    FixtureFiles::writeRandom(folder + "/older list.txt", 10);
    // The real dialog-based prompts replace the scripted ones for this test.
    window.shownPrompts = std::make_shared<DialogPrompts>(&window.main);
    ASSERT_NO_FATAL_FAILURE(open({film}));

    QStringList filters;
    QStringList offered;
    bool answered = false;
    // The click on saveList returns only after this has accepted the dialog (answered is checked
    // right after it). The answer therefore comes from a timer, retrying each turn until a file
    // dialog is the active modal widget.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, qApp, answer);
            return;
        }
        filters = dialog->nameFilters();
        // Only the .txt file may be listed. A001.mov in the same folder is hidden by the filter.
        dialog->setDirectory(folder);
        // The panel lists the folder in the background.
        test::waitUntil([&] {
            offered.clear();
            for (QListView* list : dialog->findChildren<QListView*>(QStringLiteral("listView")))
                for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                    offered.append(list->model()->index(row, 0, list->rootIndex()).data().toString());
            return offered.contains(QStringLiteral("older list.txt"));
        });
        // Typed over the suggested name, as the user would.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The name is typed without an extension. The saved file must come out as "for the
        // assistant.txt".
        if (name)
            name->setText(QStringLiteral("for the assistant"));
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own, through its public base
        answered = true;
    };
    QTimer::singleShot(0, qApp, answer);
    button("saveList")->click();
    ASSERT_TRUE(answered);
    EXPECT_EQ(filters, QStringList{QStringLiteral("Plain text (*.txt)")});
    EXPECT_EQ(offered, QStringList{QStringLiteral("older list.txt")});
    EXPECT_EQ(child<QLabel>("note")->text(), QStringLiteral("Saved the list to for the assistant.txt."));
    EXPECT_TRUE(test::readAll(folder + "/for the assistant.txt").contains("Library: Film  (Studio)"));
}

TEST_F(MissingFilesSheetTest, stopEndsASearchOfALargeTreeAndClosingDuringOneLeavesNothingBehind) {
    const QString tree = QFileInfo(test::TestEnv::freshDir(QStringLiteral("large"))).canonicalFilePath();
    // There are 100 folders of 100 empty files, 10,100 entries, with B.mov placed last. The walk
    // lasts long enough to be stopped part way.
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            FixtureFiles::writeBytes(tree + QStringLiteral("/f%1/%2.bin").arg(i).arg(j), QByteArray());
    FixtureFiles::writeRandom(tree + "/f99/B.mov", 10);
    const QStringList before = test::treeListing(tree);
    const QStringList libraryBefore = test::treeListing(film.path);
    ASSERT_NO_FATAL_FAILURE(open({film}));
    window.prompts->folders = {QStringList{tree}};
    button("addFolder")->click();

    // Stop pressed while the walk runs: the search ends with what it has.
    QPointer<MissingFilesController> work = sheet()->controller();
    const QSignalSpy finished(work, &MissingFilesController::searchFinished);
    // The controls change as soon as the search starts, before any event is handled.
    button("find")->click();
    EXPECT_TRUE(shown("stop"));
    EXPECT_TRUE(shown("searching"));
    EXPECT_FALSE(shown("find"));
    EXPECT_FALSE(button("addFolder")->isEnabled());
    EXPECT_FALSE(child<QWidget>("placesBox")->isEnabled());
    EXPECT_FALSE(child<QWidget>("drivePicker")->isEnabled());
    EXPECT_FALSE(button("saveList")->isEnabled());
    button("stop")->click();
    EXPECT_TRUE(state().stop->requested());
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    window.drain();
    EXPECT_TRUE(child<QLabel>("note")->text().startsWith(QStringLiteral("Stopped early. ")));
    EXPECT_TRUE(shown("find"));
    EXPECT_FALSE(shown("stop"));
    EXPECT_TRUE(button("saveList")->isEnabled());

    // Escape during the next search: the search is told to stop, the sheet goes at once, the
    // work once its walk has ended, and nothing it still brings reaches the sheet.
    QPointer<MissingFilesSheet> closed = sheet();
    button("find")->click();
    ASSERT_TRUE(state().searching);
    // The Stop is kept so it can still be read after the controller is gone.
    const std::shared_ptr<const MissingFiles::Stop> stop = state().stop;
    QTest::keyClick(sheet(), Qt::Key_Escape);
    EXPECT_TRUE(stop->requested());
    // The spy starts after Escape. Any `changed` the controller still emits would count here, and
    // none may.
    const QSignalSpy changes(work, &MissingFilesController::changed);
    window.drain();
    EXPECT_TRUE(closed.isNull());
    // The controller goes only once its walk has ended.
    ASSERT_TRUE(test::waitUntil([&] { return work.isNull(); }));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(test::treeListing(tree), before);
    EXPECT_EQ(test::treeListing(film.path), libraryBefore);
}

TEST_F(MissingFilesSheetTest, veryLongPathsAreShortenedInTheMiddleAndWidenNothing) {
    QString deep = QStringLiteral("/Volumes/Field");
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("/A folder with a long name %1").arg(i);
    // Built before the first open, so the catalogue then holds Film, Trip and Deep.
    const LibraryInfo longOne = library(QStringLiteral("Deep"), studio, {deep + "/Take.mov"});
    ASSERT_NO_FATAL_FAILURE(open({film}));
    // The sheet's width with short paths, which the deep path must not change.
    const int width = sheet()->width();
    child<QPushButton>("close")->click();
    window.drain();

    ASSERT_NO_FATAL_FAILURE(open({longOne}));
    EXPECT_EQ(sheet()->width(), width);
    // The model keeps the whole folder. Shortening happens in the delegate, which elides in the
    // middle for file, was-at and found, and at the right for the library.
    EXPECT_EQ(cell(0, MissingSheet::Column::wasAt), deep);
    EXPECT_EQ(cell(0, MissingSheet::Column::wasAt, Qt::ToolTipRole), deep + "/Take.mov");
    for (const MissingSheet::Column column :
         {MissingSheet::Column::file, MissingSheet::Column::wasAt, MissingSheet::Column::found})
        EXPECT_EQ(MissingTableDelegate::elideMode(int(column)), Qt::ElideMiddle);
    EXPECT_EQ(MissingTableDelegate::elideMode(int(MissingSheet::Column::library)), Qt::ElideRight);
    // The columns are fitted into the room the table has, however wide the path (on a screen
    // too narrow for the sheet's least width, into their least widths).
    const QTableView* table = sheet()->table();
    // The sum of every column's least width in pixels. On a screen too narrow, the columns may add
    // up to this instead of the viewport's width.
    int least = 0;
    for (const MissingSheet::Def& def : MissingSheet::defs())
        least += int(UiFont::pixels(def.minimum));
    // Polls, since the columns may be fitted only after layout has run.
    EXPECT_TRUE(test::waitUntil([&] {
        int sum = 0;
        for (int column = 0; column < MissingSheet::columnCount; ++column)
            sum += table->columnWidth(column);
        return sum <= std::max(table->viewport()->width(), least);
    }));
}

TEST_F(MissingFilesSheetTest, aConfirmedRepairPutsTheFoundFilesBackInEitherWay) {
    // Gives the Studio drive a capacity through the fake volumes. Each figure is shifted left by
    // 30 bits, giving 400 and 200 GiB.
    window.env.volumes->setCapacity(studio,
                                    platform::VolumeFacts::Capacity{qint64(400) << 30, qint64(200) << 30});
    const QString log = window.catalog().dir() + QStringLiteral("/repair-log.txt");
    // Both modes run in one test, each with its own library name and found folder so the passes do
    // not meet.
    for (const MissingFiles::RepairMode mode :
         {MissingFiles::RepairMode::copy, MissingFiles::RepairMode::link}) {
        const bool copy = mode == MissingFiles::RepairMode::copy;
        SCOPED_TRACE(copy ? "copy" : "link");
        // The log is removed so the six lines checked below come from this pass alone.
        QFile::remove(log);
        // Two broken links; the first has two different files of its name, the second one.
        const QString name = copy ? QStringLiteral("Copied") : QStringLiteral("Linked");
        const LibraryInfo lib =
            library(name, studio, {"/Volumes/Field/Shoot/A001.mov", "/Volumes/Field/B.mov"});
        const QString folder = QFileInfo(test::TestEnv::freshDir(name + "-found")).canonicalFilePath();
        FixtureFiles::writeRandom(folder + "/one/A001.mov", 100);
        // Two different A001.mov files (100 and 200 bytes) make row 0 unclear. Only B.mov, found
        // once, can be put back at first: hence "1 found file".
        FixtureFiles::writeRandom(folder + "/two/A001.mov", 200);
        FixtureFiles::writeRandom(folder + "/B.mov", 300);
        const QStringList foundBefore = test::treeListing(folder);
        // Counts how often the library named `name` is read again. The repair must cause exactly
        // one.
        const test::RereadCounter rereads(window.catalog(), name);
        ASSERT_NO_FATAL_FAILURE(open({lib}));
        EXPECT_FALSE(shown("repairStep")) << "before a search";
        // Only the folder: the catalogue knows the files the first pass copied into its library.
        child<QCheckBox>("useCatalog")->click();
        addFolder(folder);
        ASSERT_TRUE(find());
        ASSERT_TRUE(shown("repairStep"));
        EXPECT_EQ(child<QLabel>("repairCount")->text(),
                  QStringLiteral("1 found file can be put back (all rows; select rows to do only some)."));

        // The user looks at the first row's files and picks the second.
        ASSERT_EQ(cell(0, MissingSheet::Column::file), QStringLiteral("A001.mov"));
        clickRow(0);
        window.drain();
        EXPECT_EQ(child<QLabel>("detailHeading")->text(),
                  QStringLiteral("A001.mov  ·  Day 1  ·  ") + name + QStringLiteral(" (Studio)"));
        // The unclear row is the only one selected, so nothing can be put back yet.
        EXPECT_TRUE(shown("nothingToRepair")) << "an unclear row alone";
        const QStringList choose = {"Use This One", "Quick Look", "Show in Finder"};
        EXPECT_EQ(offers(folder + "/one/A001.mov"), choose);
        EXPECT_EQ(offers(folder + "/two/A001.mov"), choose);
        press(folder + "/two/A001.mov", "useThisOne");
        EXPECT_EQ(offers(folder + "/two/A001.mov"),
                  (QStringList{"Chosen by you", "Undo", "Quick Look", "Show in Finder"}));
        EXPECT_EQ(offers(folder + "/one/A001.mov"), choose);
        EXPECT_TRUE(child<QLabel>("matchLine")->text().startsWith(QStringLiteral("Chosen by you. ")));
        EXPECT_EQ(cell(0, MissingSheet::Column::match), QStringLiteral("Chosen by you"));
        // Choosing the second file makes the selected row clear, so one file can be put back.
        EXPECT_EQ(child<QLabel>("repairCount")->text(),
                  QStringLiteral("1 found file can be put back (the selected rows)."));
        press(folder + "/one/A001.mov", "quickLook");
        EXPECT_EQ(files->opened, QStringList{folder + "/one/A001.mov"});
        EXPECT_FALSE(state().previewURL.has_value());
        press(folder + "/one/A001.mov", "showInFinder");
        EXPECT_EQ(files->revealed, QStringList{folder + "/one/A001.mov"});
        files->opened.clear();
        files->revealed.clear();

        // All rows, confirmed.
        sheet()->table()->clearSelection();
        window.drain();
        EXPECT_EQ(child<QLabel>("repairCount")->text(),
                  QStringLiteral("2 found files can be put back (all rows; select rows to do only some)."));
        const QString answer = copy ? QStringLiteral("Copy Into Library") : QStringLiteral("Repair Links");
        // The scripted answer confirms the question the button asks.
        window.prompts->answers = {answer};
        const QSignalSpy finished(sheet()->controller(), &MissingFilesController::repairFinished);
        button(copy ? "copyIntoLibrary" : "repairLinks")->click();
        ASSERT_EQ(window.prompts->questions.size(), 1);
        const test::ScriptedPrompts::Question& asked = window.prompts->questions.first();
        EXPECT_EQ(asked.title, copy ? QStringLiteral("Copy 2 found files into the library?")
                                    : QStringLiteral("Repair 2 links?"));
        EXPECT_TRUE(asked.message.startsWith(QStringLiteral("All found files in the list will be used. ")));
        EXPECT_TRUE(asked.message.contains(QStringLiteral("\n\n1 of them matched by name only")))
            << "the pick counts as strong, B.mov is found by name only";
        EXPECT_TRUE(asked.message.endsWith(
            QStringLiteral(" Final Cut Pro must be closed. Every change is written to repair-log.txt.")));
        EXPECT_EQ(test::ScriptedPrompts::titles(asked), (QStringList{answer, "Cancel (cancel)"}));
        // After the confirmation the repair is under way, and both repair buttons wait until it
        // ends.
        EXPECT_FALSE(state().pendingRepair);
        EXPECT_TRUE(state().working);
        EXPECT_FALSE(button("copyIntoLibrary")->isEnabled());
        EXPECT_FALSE(button("repairLinks")->isEnabled());
        ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
        window.drain();

        const QString media = lib.path + "/Day 1/Original Media/";
        // A001.mov must come from the file chosen in the panel, and B.mov from its one find.
        for (const auto& [link, source] :
             {std::pair<QString, QString>{media + "A001.mov", folder + "/two/A001.mov"},
              std::pair<QString, QString>{media + "B.mov", folder + "/B.mov"}}) {
            if (copy) {
                EXPECT_FALSE(QFileInfo(link).isSymLink()) << link.toStdString();
                EXPECT_EQ(test::readAll(link), test::readAll(source)) << link.toStdString();
            } else {
                EXPECT_EQ(QFileInfo(link).symLinkTarget(), source) << link.toStdString();
            }
        }
        EXPECT_EQ(test::treeListing(folder), foundBefore) << "the found files stay as they were";
        const QStringList lines = test::lines(log);
        ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
        for (const int entry : {0, 3}) {
            EXPECT_TRUE(lines.at(entry).contains(copy ? QStringLiteral("  COPIED INTO LIBRARY  ")
                                                      : QStringLiteral("  LINK REPAIRED  ")));
            EXPECT_TRUE(
                lines.at(entry + 1).startsWith(QStringLiteral("    link used to point to: /Volumes/Field/")));
            EXPECT_TRUE(lines.at(entry + 2).startsWith(QStringLiteral("    now from: ") + folder));
        }
        EXPECT_EQ(rereads.count(), 1);
        // Every row was put back, so the table is empty and nothing stays selected.
        EXPECT_EQ(sheet()->model()->rowCount(), 0);
        EXPECT_TRUE(state().selection.isEmpty());
        ASSERT_TRUE(shown("note"));
        EXPECT_TRUE(child<QLabel>("note")->text().startsWith(
            copy ? QStringLiteral("Copied 2 files into the library (")
                 : QStringLiteral("Repaired 2 links. ")))
            << child<QLabel>("note")->text().toStdString();
        EXPECT_TRUE(files->opened.isEmpty() && files->revealed.isEmpty());

        // The sheet is closed and the questions cleared before the other mode opens a fresh one.
        child<QPushButton>("close")->click();
        window.drain();
        window.prompts->questions.clear();
    }
}

TEST_F(MissingFilesSheetTest, aQuestionDismissedOrCancelledChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(open({film}));
    addFolder(folderWith(QStringLiteral("dismissed"), {"A001.mov", "B.mov"}));
    ASSERT_TRUE(find());
    const QStringList before = test::treeListing(film.path);
    const QString log = window.catalog().dir() + QStringLiteral("/repair-log.txt");
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>("Cancel")}) {
        window.prompts->answers = {answer};
        button("copyIntoLibrary")->click();
        window.drain();
        EXPECT_EQ(window.prompts->questions.size(), 1);
        EXPECT_EQ(window.prompts->questions.first().title,
                  QStringLiteral("Copy 2 found files into the library?"));
        window.prompts->questions.clear();
        EXPECT_FALSE(state().pendingRepair);
        EXPECT_FALSE(state().working);
        EXPECT_EQ(test::treeListing(film.path), before);
        // Not even the log may be created when the question is not confirmed.
        EXPECT_FALSE(QFileInfo::exists(log));
        EXPECT_EQ(sheet()->model()->rowCount(), 2);
    }

    // While a search runs the step stays, and its buttons wait.
    button("find")->click();
    ASSERT_TRUE(state().searching);
    EXPECT_TRUE(shown("repairStep"));
    EXPECT_FALSE(button("copyIntoLibrary")->isEnabled());
    EXPECT_FALSE(button("repairLinks")->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !state().searching; }));
    window.drain();
    EXPECT_TRUE(button("copyIntoLibrary")->isEnabled());
}

TEST_F(MissingFilesSheetTest, twoSelectedRowsShowTheFirstAndAFileThatGoesLeavesThePanel) {
    const QString folder = folderWith(QStringLiteral("selected"), {"A001.mov", "B.mov"});
    ASSERT_NO_FATAL_FAILURE(open({film}));
    addFolder(folder);
    ASSERT_TRUE(find());
    EXPECT_TRUE(child<QLabel>("detailHint")->text().startsWith(QStringLiteral("Click a row above")));

    // Row 1 first, then row 0 with Ctrl. The panel still shows A001.mov, the first of the two in
    // table order.
    clickRow(1);
    clickRow(0, Qt::ControlModifier);
    window.drain();
    ASSERT_EQ(state().selection.size(), 2);
    EXPECT_TRUE(child<QLabel>("detailHeading")->text().startsWith(QStringLiteral("A001.mov  ·  ")));
    EXPECT_EQ(child<QLabel>("repairCount")->text(),
              QStringLiteral("2 found files can be put back (the selected rows)."));
    // A001.mov has one find, so it is marked as the file that will be used, with no choice to
    // make.
    EXPECT_EQ(offers(folder + "/A001.mov"), (QStringList{"Will be used", "Quick Look", "Show in Finder"}));
    QApplication::clipboard()->clear();
    std::unique_ptr<QMenu> menu = sheet()->rowMenu(state().selection);
    ASSERT_NE(menu, nullptr);
    // Row 0 has a found file, so the menu has four items and index 2 is Copy File Name.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A001.mov"));

    // The found file deleted: once the panel is drawn again, its line and its green are gone, and
    // the row can no longer be put back.
    ASSERT_TRUE(QFile::remove(folder + "/A001.mov"));
    // Clicking the row again makes the panel be drawn again, which checks the disk once more.
    clickRow(0);
    window.drain();
    EXPECT_EQ(pathLine(folder + "/A001.mov"), nullptr);
    EXPECT_EQ(child<QLabel>("notFound")->text(), QStringLiteral("Not found in the places searched."));
    EXPECT_NE(sheet()
                  ->model()
                  ->index(0, int(MissingSheet::Column::found))
                  .data(MissingTableModel::kToneRole)
                  .toInt(),
              int(Tone::green));
    EXPECT_TRUE(shown("nothingToRepair"));
    EXPECT_TRUE(child<QLabel>("nothingToRepair")->text().startsWith(QStringLiteral("Tovlin can't tell")));
}

// In every look (each screen in a child process of its own, the desktop's font in two sizes,
// with and without "Larger Text"), the sheet lies inside the screen and over its window, its
// buttons stay in view (what does not fit scrolls), and nothing in it is cut without an
// ellipsis.
class MissingFilesSheetFitScreenTest : public ::testing::TestWithParam<QString> {};

TEST_P(MissingFilesSheetFitScreenTest, fitsTheScreen) {
    // Returns without checking when lookHere declines this font family.
    if (!test::layout::lookHere(GetParam()))
        return;
    test::layout::forEachPlatformFont(GetParam(), [](const test::layout::PlatformFont& font) {
        SheetWindow window;
        window.create();
        const QString studio = window.plugDrive(QStringLiteral("Studio"));
        fixtures::LibraryBuilder builder(QStringLiteral("Film"));
        fixtures::LibraryBuilder::Event& event = builder.event(QStringLiteral("Day 1"));
        for (const char* target : {"/Volumes/Field/Shoot/Card 1/A001.mov", "/Volumes/Field/B.mov"})
            event.mediaLink(QFileInfo(QString::fromLatin1(target)).fileName(), QString::fromLatin1(target));
        // Adds the written library to the catalogue as the catalogue reads it, and returns what
        // was read.
        const LibraryInfo library = CatalogSeeding::addRead(window.catalog(), builder.write(studio));
        test::sheetfit::placeLikeMainWindow(window.main);

        // Opens the sheet as the window does and waits until loading ends. It checks the fit at
        // both text sizes, with Close and Save List required to stay in view.
        test::sheetfit::expectFitsAtBothSizes<MissingFilesSheet>(
            window.main, [&] { window.request({library}); },
            [](MissingFilesSheet* sheet) { return !sheet->controller()->state().loading; },
            {QStringLiteral("close"), QStringLiteral("saveList")},
            QStringLiteral("missing files, %1 %2 pt").arg(font.family).arg(font.points));
        // Waits for the pool's background work so none of it outlives this window.
        workPool()->waitForDone();
        window.drain();
    });
}

INSTANTIATE_TEST_SUITE_P(Fonts, MissingFilesSheetFitScreenTest,
                         ::testing::ValuesIn(test::layout::platformFamilies()), test::layout::familyName);

} // namespace
