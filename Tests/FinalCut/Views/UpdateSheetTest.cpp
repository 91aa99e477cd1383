// The update sheet offscreen, over the in-process fake Final Cut Pro on a virtual clock: the
// permission row asked again every second, the buttons beside it, Final Cut Pro coming and
// going, the safety folder's chooser, what Start hands the updater, a stop asked for during a
// run, a failed run's rows, and its sizes; then the sheet on an editor's screens. The main
// window's part (a fresh sheet for each request) is the Shell's test.

#include "FinalCut/Views/UpdateSheet.h"

#include "App/Appearance.h"
#include "Catalogue/Reader/LibraryReader.h"
#include "Catalogue/Store/Catalog.h"
#include "FinalCut/LibraryUpdater.h"
#include "FinalCut/SafetyCopy.h"
#include "Support/Numbers.h"
#include "Tests/Fakes/FakeFinalCut/FakeFinalCut.h"
#include "Tests/Fakes/FakeFinalCut/ScriptFromJson.h"
#include "Tests/Fakes/FakeMainBundle.h"
#include "Tests/Fakes/RecordingFileManager.h"
#include "Tests/Fakes/ScriptedPrompts.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/CatalogSeeding.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/SheetFit.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/GrowToFit.h"
#include "Widgets/NamedColor.h"
#include "Widgets/UiFont.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellimor;
using namespace std::chrono_literals;
using Case = LibraryUpdater::Status::Case;

namespace {

// Each test gets a shown parent window, a fake editor on a virtual clock, an isolated catalogue
// and a folder for library bundles. Members are built in declaration order, so env exists before
// catalog is made from it.
class UpdateSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed-size, shown parent, so the sheet opens over a visible window the way it does in
        // the app.
        window.resize(1000, 800);
        window.show();
    }
    void TearDown() override {
        // A run left going ends with its sheet; the fake's calls on the clock go with it.
        delete sheet.data();
        // Lets pending queued work and timers finish before the fixture's fake and clock are
        // destroyed.
        test::drain();
    }

    // A library saved by Final Cut Pro `version`, catalogued as a scan would have found it.
    LibraryInfo add(const QString& name, const QString& version = QStringLiteral("10.4.6")) {
        // Writes a real bundle whose catalogue version corresponds to `version`, with one event
        // and one 40'000-byte clip. addRead then reads it into the catalogue, so the returned info
        // carries the read size and volume.
        fixtures::LibraryBuilder builder(name);
        builder.catalogVersion = fixtures::PlistValue(fixtures::LibraryBuilder::catalogVersionText(version));
        builder.event(QStringLiteral("Day 1")).media(QStringLiteral("A001.mov"), 40'000);
        return CatalogSeeding::addRead(*catalog, builder.write(folder));
    }

    // The sheet asks for Prompts through a lambda that returns the shared scripted prompts, so
    // tests can queue folder answers. runQueued lets the sheet's queued startup work happen before
    // the first check.
    void open(const QList<LibraryInfo>& libraries) {
        sheet = new UpdateSheet(
            *catalog, UpdateRequest(libraries), [this]() -> Prompts& { return *prompts; }, &window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        test::runQueued();
    }

    template <typename T = QWidget> T* part(const char* name) const {
        // Parts are found by object name, so renaming a widget breaks these lookups; the failure
        // message names the missing part.
        T* found = sheet->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // isVisibleTo(sheet) judges a part against the sheet, so the answer does not depend on whether
    // the sheet itself is on screen.
    bool shown(const char* name) const { return part(name)->isVisibleTo(sheet); }
    void click(const char* name) const { part<QPushButton>(name)->click(); }
    QString text(const char* name) const { return part<QLabel>(name)->text(); }

    QList<QWidget*> rows() const { return sheet->findChildren<QWidget*>(QStringLiteral("libraryRow")); }
    // The symbol in front of each row, or "checkbox" / "busy".
    QStringList marks() const {
        QStringList found;
        for (QWidget* row : rows()) {
            if (row->findChild<QCheckBox*>(QStringLiteral("tick"))->isVisibleTo(sheet))
                found.append(QStringLiteral("checkbox"));
            else if (row->findChild<QWidget*>(QStringLiteral("busySpinner"))->isVisibleTo(sheet))
                found.append(QStringLiteral("busy"));
            else
                found.append(
                    row->findChild<QLabel*>(QStringLiteral("statusIcon"))->property("symbol").toString());
        }
        return found;
    }
    QLabel* detail(qsizetype row) const {
        return rows().at(row)->findChild<QLabel*>(QStringLiteral("libraryDetail"));
    }
    // Reads the label's accessible name rather than its text.
    QString detailText(qsizetype row) const { return detail(row)->accessibleName(); }
    QColor detailColor(qsizetype row) const { return detail(row)->palette().color(QPalette::WindowText); }

    // Advances fake time, up to six hours, until the updater stops. It returns false if the
    // updater never stops, so callers wrap it in ASSERT_TRUE.
    bool finish() {
        return clock->runUntil([&] { return !sheet->updater().running(); }, 6h);
    }
    // Each item's status kind in the updater's order, which follows the ticked rows.
    QList<Case> statuses() const {
        QList<Case> found;
        for (const LibraryUpdater::Item& item : sheet->updater().items())
            found.append(item.status.kind);
        return found;
    }

    test::CatalogTestEnv env{QStringLiteral("update-sheet")};
    test::ScopedVirtualClock clock;
    test::FakeFinalCut finalCut;
    std::unique_ptr<Catalog> catalog = env.makeCatalog();
    const QString folder = test::TestEnv::freshDir(QStringLiteral("update-sheet-libraries"));
    // Shared so the sheet's prompt lambda and the test see the same scripted answers and recorded
    // choices.
    const std::shared_ptr<test::ScriptedPrompts> prompts = std::make_shared<test::ScriptedPrompts>();
    QWidget window;
    // A QPointer, because WA_DeleteOnClose deletes the sheet on close and the pointer must then
    // read as null.
    QPointer<UpdateSheet> sheet;
};

// Where safety copies go while no folder was chosen.
QString defaultRoot() {
    // The expected default safety folder when none has been chosen.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Pellimor/Safety copies"));
}

} // namespace

// Permission is polled once a second on the virtual clock. Granting it at t and advancing 999 ms
// still shows red; one more millisecond shows green, which pins the period at exactly one second.
// "Check again" polls at once.
TEST_F(UpdateSheetTest, ThePermissionIsAskedAgainEverySecondAndCheckAgainAsksAtOnce) {
    finalCut.accessibility()->setTrusted(false);
    open({add("One"), add("Two")});
    // Red means the cross icon, the "needed" text, all four helper parts shown and Start disabled;
    // green is the exact opposite.
    const auto red = [&] {
        return part<QLabel>("permissionIcon")->property("symbol") == "xmark.octagon.fill" &&
               text("permissionText") == "Accessibility access needed so the app can press Update for you." &&
               shown("grantAccess") && shown("showApp") && shown("checkAgain") && shown("staleNote") &&
               !part<QPushButton>("start")->isEnabled();
    };
    const auto green = [&] {
        return part<QLabel>("permissionIcon")->property("symbol") == "checkmark.circle.fill" &&
               text("permissionText") ==
                   "Accessibility access granted, so the app can press Update for you." &&
               !shown("grantAccess") && !shown("showApp") && !shown("checkAgain") && !shown("staleNote") &&
               part<QPushButton>("start")->isEnabled();
    };
    EXPECT_TRUE(red());
    EXPECT_EQ(
        text("staleNote"),
        "Still red although it is switched on? That entry is for an older version of this app. Select "
        "“Tovlin” (or “Pellimor”, its old name) in the Accessibility list, press − to remove it, then drag "
        "the app in from Finder (Show App in Finder) or press + and add it, and switch it on.");

    // Granted elsewhere: "Check again" sees it without waiting for the clock.
    finalCut.accessibility()->setTrusted(true);
    // No clock advance here, so only the button's immediate poll can turn the row green.
    click("checkAgain");
    EXPECT_TRUE(green());
    // Taken back, and granted again: each within a second, without a button.
    finalCut.accessibility()->setTrusted(false);
    clock->advance(1s);
    EXPECT_TRUE(red());
    finalCut.accessibility()->setTrusted(true);
    // One millisecond short of the next poll, the revoked state is still the one shown.
    clock->advance(999ms);
    EXPECT_TRUE(red());
    clock->advance(1ms);
    EXPECT_TRUE(green());
    // Polling and "Check again" only read the permission; neither raises the system request.
    EXPECT_EQ(finalCut.accessibility()->prompts(), 0) << "only Grant Access… shows the system's request";
}

TEST_F(UpdateSheetTest, GrantAccessAsksWithThePromptAndShowAppRevealsTheProgram) {
    const auto files = std::make_shared<test::RecordingFileManager>();
    // Replaces the platform services for this test's scope: a file manager that records reveals,
    // and a bundle whose third argument is the program's path.
    platform::Services services = test::RecordingFileManager::services(files);
    services.bundle = std::make_shared<test::FakeMainBundle>(QVariantMap(), QStringLiteral("/opt/Tovlin"),
                                                             QStringLiteral("/opt/Tovlin/bin/tovlin"));
    const platform::ScopedServices scope(services);
    finalCut.accessibility()->setTrusted(false);
    open({add("One")});

    click("grantAccess");
    // One click both raises the system prompt once and opens the settings once.
    EXPECT_EQ(finalCut.accessibility()->prompts(), 1);
    EXPECT_EQ(finalCut.accessibility()->settingsOpened(), 1);
    // The click does not re-read permission itself; the row changes only at the next poll.
    EXPECT_TRUE(shown("grantAccess")) << "the answer waits for the next check";

    EXPECT_EQ(part<QPushButton>("showApp")->toolTip(),
              "Reveals this app so you can drag it into the Accessibility list");
    click("showApp");
    // "Show App" reveals the bundle's executable path, not its folder.
    EXPECT_EQ(files->revealed, QStringList{"/opt/Tovlin/bin/tovlin"});
}

TEST_F(UpdateSheetTest, FinalCutProStartingOrQuittingShowsAtTheNextRedraw) {
    open({add("One")});
    EXPECT_FALSE(shown("finalCutOpen"));
    EXPECT_TRUE(part<QPushButton>("start")->isEnabled());

    const qint64 pid = finalCut.launch();
    // The editor's state is also read on the one-second tick, so it shows only after the clock
    // advances.
    clock->advance(1s);
    EXPECT_TRUE(shown("finalCutOpen"));
    // Start stays disabled while the editor is open, and is enabled again once it quits.
    EXPECT_FALSE(part<QPushButton>("start")->isEnabled());

    finalCut.instance(pid)->forceQuit();
    clock->advance(1s);
    EXPECT_FALSE(shown("finalCutOpen"));
    EXPECT_TRUE(part<QPushButton>("start")->isEnabled());
}

TEST_F(UpdateSheetTest, ChooseStoresTheFolderAsItIsAndACancelChangesNothing) {
    open({add("One")});
    EXPECT_EQ(text("savedTo"), "Saved to: " + defaultRoot());

    // nullopt scripts a cancelled folder choice.
    prompts->oneFolder = {std::nullopt};
    click("choose");
    ASSERT_EQ(prompts->oneFolderChoices.size(), 1);
    // The chooser opens at the current folder, here the default one.
    EXPECT_EQ(prompts->oneFolderChoices[0].start, defaultRoot());
    EXPECT_EQ(prompts->oneFolderChoices[0].button, "Use This Folder");
    EXPECT_EQ(prompts->oneFolderChoices[0].message, "Where should safety copies be kept?");
    // A cancel must not write the setting at all, not even the default.
    EXPECT_FALSE(env.settings->contains(QString(SafetyCopy::folderKey)));
    EXPECT_EQ(text("savedTo"), "Saved to: " + defaultRoot());

    // Not there yet, with blanks and letters beyond ASCII: stored and shown as chosen.
    const QString chosen = test::TestEnv::freshDir("update-sheet-chosen") + "/Sicherungen für Ö ";
    // This folder does not exist yet and ends in a blank; it must be stored and shown byte for
    // byte.
    prompts->oneFolder = {chosen};
    click("choose");
    EXPECT_EQ(env.settings->text(QString(SafetyCopy::folderKey)), chosen);
    EXPECT_EQ(text("savedTo"), "Saved to: " + chosen);
    EXPECT_TRUE(shown("explanation"));

    // Turning safety copies off hides the folder line, its chooser and the explanation; the
    // practice option stays.
    part<QCheckBox>("safetyCopy")->click();
    EXPECT_FALSE(shown("savedTo"));
    EXPECT_FALSE(shown("choose"));
    EXPECT_FALSE(shown("explanation"));
    EXPECT_TRUE(shown("practice"));
}

// Start hands the updater only the ticked libraries, in request order, along with the folder as it
// was at the click. A setting changed afterwards is not used. The practice run leaves each
// library's version as it was. It writes one run folder holding a safety copy of One only, with a
// READ ME.txt inside.
TEST_F(UpdateSheetTest, StartHandsTheUpdaterTheTickedLibrariesAndTheChoicesOfThatMoment) {
    const LibraryInfo one = add("One");
    const LibraryInfo two = add("Two");
    const LibraryInfo three = add("Three");
    // A folder that does not exist yet: the first copy makes it.
    const QString chosen = test::TestEnv::freshDir("update-sheet-start") + "/Kopien";
    // The stored folder does not exist yet; the first safety copy must create it.
    env.settings->setText(QString(SafetyCopy::folderKey), chosen);
    open({one, two, three});
    ASSERT_EQ(marks(), QStringList({"checkbox", "checkbox", "checkbox"}));
    // Unticks Two, the middle row.
    rows().at(1)->findChild<QCheckBox*>(QStringLiteral("tick"))->click();
    EXPECT_EQ(part<QPushButton>("start")->text(), "Start Practice Run");

    click("start");
    // Chosen later, for another run: this one keeps its folder.
    env.settings->setText(QString(SafetyCopy::folderKey), chosen + "-later");
    // As soon as the run starts, the list shrinks to the two ticked rows and the options give way
    // to a stop button.
    EXPECT_EQ(rows().size(), 2);
    EXPECT_FALSE(shown("options"));
    EXPECT_FALSE(shown("start"));
    EXPECT_EQ(part<QPushButton>("firstButton")->text(), "Stop after this library");
    ASSERT_TRUE(finish());

    QStringList ids;
    for (const LibraryUpdater::Item& item : sheet->updater().items())
        ids.append(item.id);
    EXPECT_EQ(ids, QStringList({one.path, three.path}));
    EXPECT_EQ(statuses(), QList<Case>({Case::practiceOK, Case::practiceOK}));
    EXPECT_EQ(marks(), QStringList({"checkmark.circle.fill", "checkmark.circle.fill"}));
    EXPECT_EQ(text("message"), "Practice run finished. Nothing was changed.");
    EXPECT_EQ(part<QPushButton>("firstButton")->text(), "Close");
    EXPECT_FALSE(shown("options")) << "a new run needs a new sheet";
    EXPECT_FALSE(shown("start"));
    // Exactly one run folder is expected under the chosen folder.
    const QStringList runs = QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(QFile::exists(chosen + "/" + runs[0] + "/One.fcpbundle/READ ME.txt"));
    EXPECT_FALSE(QFile::exists(chosen + "/" + runs[0] + "/Two.fcpbundle"));
    EXPECT_FALSE(QFile::exists(chosen + "-later"));
    // A practice run leaves the library on its old version.
    EXPECT_EQ(LibraryReader::fcpVersion(one.path), QStringLiteral("10.4.6"));
}

TEST_F(UpdateSheetTest, EscapeDuringARunStopsAfterTheCurrentLibraryAndTheSheetStaysUntilTheEnd) {
    const QList<LibraryInfo> libraries = {add("One"), add("Two"), add("Three")};
    open(libraries);
    // Turning both options off makes this a real run without copies; the label switches to "Update
    // 3 Libraries".
    part<QCheckBox>("practice")->click();
    part<QCheckBox>("safetyCopy")->click();
    EXPECT_EQ(part<QPushButton>("start")->text(), "Update 3 Libraries");
    click("start");
    // Runs fake time, up to an hour, until the first library is being updated; the other two still
    // wait.
    ASSERT_TRUE(clock->runUntil([&] { return statuses().value(0) == Case::updating; }, 1h));
    EXPECT_EQ(marks(), QStringList({"busy", "circle", "circle"}));

    // Escape during a run only requests a stop; the sheet stays open and shows the stopping
    // message.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->updater().stopRequested());
    EXPECT_TRUE(shown("message"));
    EXPECT_EQ(text("message"), "Stopping after the current library…");
    // The window's close button keeps it open too.
    EXPECT_FALSE(sheet->close());
    EXPECT_TRUE(sheet->isVisible());

    ASSERT_TRUE(finish());
    // The current library finishes; the remaining ones are skipped, not started.
    EXPECT_EQ(statuses(), QList<Case>({Case::done, Case::skipped, Case::skipped}));
    EXPECT_EQ(marks(), QStringList({"checkmark.circle.fill", "minus.circle", "minus.circle"}));
    EXPECT_EQ(detailText(0), "now 11.1");
    EXPECT_EQ(text("message"), "Stopped. The remaining libraries were not touched.");
    // The skipped library keeps its old version on disk.
    EXPECT_EQ(LibraryReader::fcpVersion(libraries[1].path), QStringLiteral("10.4.6"));
    EXPECT_EQ(part<QPushButton>("firstButton")->text(), "Close");

    // Once the run has ended, Escape closes the sheet as usual.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(UpdateSheetTest, AFailedRowSaysWhyInRedAndTheSkippedOnesKeepTheirOwnLine) {
    // The first library gets the default script; the second gets a prompt naming "Other", which
    // makes it fail and the rest skip.
    finalCut.setNextScripts({test::FakeFinalCutScript(), test::scriptFromJson({{"promptName", "Other"}})});
    const QList<LibraryInfo> libraries = {add("One"), add("Two"), add("Three")};
    open(libraries);
    part<QCheckBox>("practice")->click();
    click("start");
    ASSERT_TRUE(finish());

    EXPECT_EQ(statuses(), QList<Case>({Case::done, Case::failed, Case::skipped}));
    EXPECT_EQ(marks(), QStringList({"checkmark.circle.fill", "xmark.octagon.fill", "minus.circle"}));
    const QString failure = "Final Cut asked about a different library, so nothing was pressed";
    EXPECT_EQ(detailText(1), failure);
    // The failure line is red, while skipped rows keep the secondary colour along with their own
    // line.
    EXPECT_EQ(detailColor(1), namedColor(NamedColor::red, false));
    // The skipped row still shows its library version, the installed version reported by the fake,
    // its size and its drive.
    EXPECT_EQ(detailText(2), "10.4.6 → 11.1 · " + ByteCount::file(libraries[2].totalSize()) + " · " +
                                 libraries[2].volumeName);
    EXPECT_EQ(detailColor(2), namedColor(NamedColor::secondary, false));
    EXPECT_EQ(text("message"),
              "Stopped at “Two”: " + failure + ". The remaining libraries were not touched.");
    EXPECT_FALSE(shown("start"));
    EXPECT_EQ(part<QPushButton>("firstButton")->text(), "Close");
}

// Sizes are checked at scale 1.0 and again with "comfortableText" on, where every design measure
// is multiplied by 1.3.
TEST_F(UpdateSheetTest, ItsSizesFollowTheFontScale) {
    const LibraryInfo one = add("One");
    int widthAtOne = 0;
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger);
        env.settings->setFlag(QStringLiteral("comfortableText"), larger);
        const double scale = larger ? 1.3 : 1.0;
        // A fresh sheet for each scale, so it picks up the flag that was just set.
        open({one});
        // 620 points, or the whole width of a screen narrower than that.
        const int room = sheetRoom(sheet).width() - (sheet->frameGeometry().width() - sheet->width());
        EXPECT_EQ(sheet->minimumWidth(), std::min(int(UiFont::pixels(620 * scale)), room));
        EXPECT_EQ(sheet->maximumWidth(), int(UiFont::pixels(1000 * scale)));
        EXPECT_EQ(sheet->width(), sheet->minimumWidth());
        // The library list keeps at least 210 scaled points of height.
        EXPECT_EQ(part<QScrollArea>("libraryList")->minimumHeight(), int(UiFont::pixels(210 * scale)));
        // 15 of the design's points beside its 13-point body.
        EXPECT_DOUBLE_EQ(part<QLabel>("sheetTitle")->font().pointSizeF(),
                         Appearance::textPoints(15, UiFont::desktopBodyPoints()) * scale);
        if (!larger) {
            widthAtOne = sheet->width();
        } else if (widthAtOne < room) {
            EXPECT_GT(sheet->width(), widthAtOne);
        }
        // Deleted here so the next iteration opens its own sheet.
        delete sheet.data();
    }
}

// In every look (each screen in a child process of its own, the desktop's font in two sizes,
// with and without "Larger Text"), the sheet for twelve libraries lies inside the screen and
// over its window, its buttons stay in view (what does not fit scrolls), and nothing in it is
// cut without an ellipsis.
class UpdateSheetFitScreenTest : public ::testing::TestWithParam<QString> {};

TEST_P(UpdateSheetFitScreenTest, twelveLibraries) {
    // Each screen runs in a child process of its own; everywhere else this returns early.
    if (!test::layout::lookHere(GetParam()))
        return;
    test::CatalogTestEnv env(QStringLiteral("update-sheet-fit"));
    const std::unique_ptr<Catalog> catalog = env.makeCatalog();
    const QString folder = test::TestEnv::freshDir(QStringLiteral("update-sheet-fit-libraries"));
    QList<LibraryInfo> libraries;
    // Twelve libraries with long names, enough to need scrolling and to test eliding.
    for (int i = 1; i <= 12; ++i) {
        fixtures::LibraryBuilder library(QStringLiteral("Season %1 Conform Master").arg(i));
        library.event(QStringLiteral("Day 1")).project(QStringLiteral("Main Edit")).clips(2);
        libraries.append(CatalogSeeding::addRead(*catalog, library.write(folder)));
    }
    const auto prompts = std::make_shared<test::ScriptedPrompts>();
    // Repeats the check for each size of this platform's desktop font.
    test::layout::forEachPlatformFont(GetParam(), [&](const test::layout::PlatformFont& font) {
        QWidget window;
        test::sheetfit::placeLikeMainWindow(window);

        // Opened as the main window opens it (SheetPresenter::update).
        const auto open = [&] {
            // The same construction and delete-on-close as in the app, so the fit checks see the
            // real opening path.
            auto* sheet = new UpdateSheet(
                *catalog, UpdateRequest(libraries), [&]() -> Prompts& { return *prompts; }, &window);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        };
        // The first button is the one that must stay in view at every size.
        test::sheetfit::expectFitsAtBothSizes<UpdateSheet>(
            window, open, [](UpdateSheet*) { return true; }, {QStringLiteral("firstButton")},
            QStringLiteral("update, %1 %2 pt").arg(font.family).arg(font.points));
    });
}

// One instance per platform font family, named by the family.
INSTANTIATE_TEST_SUITE_P(Fonts, UpdateSheetFitScreenTest,
                         ::testing::ValuesIn(test::layout::platformFamilies()), test::layout::familyName);
