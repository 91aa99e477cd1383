// The details column in the window: its two sheet buttons go through the window's one-at-a-time
// presenter, and forgetting asks through the window's prompts and leaves the selection rules
// to the window.

#include "Shell/Views/DetailsPanel.h"

#include "Browser/Views/LibraryDetail.h"
#include "FreeUpSpace/Views/FreeUpSpaceSheet.h"
#include "MissingFiles/Views/MissingFilesSheet.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pellimor;
using test::MainWindowHarness;

namespace {

// One library, “Alpha”, on a plugged drive named “Media”. Its first event is given a render size
// and two broken links before it is seeded, and the first row of the Libraries table is selected,
// so the details column describes it.
class DetailsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.create();
        const QString media = window.plugDrive(QStringLiteral("Media"));
        alpha = test::libraryRecord(QDir(media).filePath(QStringLiteral("Alpha.fcpbundle")),
                                    QStringLiteral("Media"));
        alpha.events[0].renderSize = 5000;
        alpha.events[0].brokenLinkCount = 2;
        // The bundle folder exists on disk, so the forgetting test can show that forgetting leaves
        // it in place.
        ASSERT_TRUE(QDir().mkpath(alpha.path));
        window.catalog().seed({.libraries = QList<LibraryInfo>{alpha}});
        window.show();
        // Anything asked while the window came up is dropped, so the tests count only their own
        // questions.
        window.prompts->questions.clear();
        window.content().setMode(Mode::libraries);
        window.content().table(Mode::libraries)->selectRow(0);
        // The selection reaches the details column only after pending events run.
        window.drain();
    }

    // Looked up through the panel on each call, so it always gives the detail the panel holds now.
    LibraryDetail* detail() const { return window.content().detailsPanel()->detail(); }
    QToolButton* control(const char* name) const {
        // Found by object name. It gives null when no such button exists, which is why the sheet
        // test asserts non-null before clicking.
        return detail()->widget()->findChild<QToolButton*>(QLatin1String(name));
    }

    // Built when the fixture is constructed, before SetUp calls create on it.
    MainWindowHarness window{QStringLiteral("details-panel")};
    LibraryInfo alpha;
};

} // namespace

TEST_F(DetailsPanelTest, theSheetButtonsOpenTheWindowsSheetOnceAndClearItsRequest) {
    ASSERT_TRUE(window.content().detailsPanel()->isVisible());
    ASSERT_NE(control("cleanupButton"), nullptr);
    ASSERT_TRUE(control("cleanupButton")->isEnabled());

    control("cleanupButton")->click();
    // The click only records the request in the window's state; the sheet appears after the next
    // drain.
    EXPECT_EQ(window.content().state().cleanupLib, alpha);
    window.drain();
    QList<FreeUpSpaceSheet*> cleanup;
    // Only visible sheets are counted, so a second sheet opened for the same request would fail
    // the count of one.
    for (FreeUpSpaceSheet* sheet : window.content().window()->findChildren<FreeUpSpaceSheet*>())
        if (sheet->isVisible())
            cleanup.append(sheet);
    ASSERT_EQ(cleanup.size(), 1);
    EXPECT_EQ(cleanup[0]->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(),
              QStringLiteral("Free up space in “Alpha”"));
    cleanup[0]->findChild<QPushButton*>(QStringLiteral("close"))->click();
    window.drain();
    // Closing clears the request, and no sheet of that kind is left as a child of the window, not
    // even a hidden one.
    EXPECT_FALSE(window.content().state().cleanupLib.has_value());
    EXPECT_TRUE(window.content().window()->findChildren<FreeUpSpaceSheet*>().isEmpty());

    ASSERT_NE(control("missingFilesButton"), nullptr);
    control("missingFilesButton")->click();
    ASSERT_TRUE(window.content().state().missingRequest.has_value());
    EXPECT_EQ(window.content().state().missingRequest->libraries, QList<LibraryInfo>{alpha});
    window.drain();
    QList<MissingFilesSheet*> missing;
    for (MissingFilesSheet* sheet : window.content().window()->findChildren<MissingFilesSheet*>())
        if (sheet->isVisible())
            missing.append(sheet);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0]->findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(),
              QStringLiteral("Missing files"));
    missing[0]->findChild<QPushButton*>(QStringLiteral("close"))->click();
    window.drain();
    EXPECT_FALSE(window.content().state().missingRequest.has_value());
    EXPECT_TRUE(window.content().window()->findChildren<MissingFilesSheet*>().isEmpty());
}

TEST_F(DetailsPanelTest, forgettingGoesThroughTheWindowsPromptsAndTheSelectionFollows) {
    window.prompts->answers = {QStringLiteral("Forget from Catalog")};
    control("forgetButton")->click();
    ASSERT_EQ(window.prompts->questions.size(), 1);
    EXPECT_EQ(window.prompts->questions[0].title, QStringLiteral("Forget “Alpha” from the catalog?"));
    // The catalogue is already empty before any drain, so forgetting happens inside the click once
    // the answer is given.
    EXPECT_TRUE(window.catalog().libraries().isEmpty());
    window.drain();
    // The library has gone: the column no longer describes it.
    EXPECT_FALSE(window.content().detailsPanel()->shownText().contains(alpha.path));
    // Only the catalogue record is forgotten; the bundle folder is still on disk.
    EXPECT_TRUE(QFileInfo::exists(alpha.path));
}
