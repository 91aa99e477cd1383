// The search field in the main window, offscreen: the choices change the window's scope,
// which is saved and searched at once; the area boxes are locked while "All fields" is on;
// the find command's notification puts the cursor in the field; the prompt follows the tab.

#include "App/AppAction.h"
#include "Browser/SearchScheduler.h"
#include "Browser/Views/SearchField.h"
#include "Catalogue/Logs/ActivityLog.h"
#include "Sidebar/Views/SidebarView.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pellimor;
using test::MainWindowHarness;

namespace {

// Shown under the area boxes while All fields is ticked; the tests match the note's text exactly.
const QString kAllFieldsNote = QStringLiteral("Turn off All fields to search only the ticked ones.");
// Shown while All fields is unticked, including when no area is ticked at all.
const QString kTickedOnlyNote = QStringLiteral("Only the ticked fields are searched.");

// Each test gets a window with one library, Alpha.fcpbundle, on a plugged drive called Media. The
// window is shown before the test body runs.
class MainWindowSearchFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The steps run in order: the window is made, the drive plugged, the catalogue seeded with
        // a library on that drive, and only then is the window shown.
        window.create();
        const QString media = window.plugDrive(QStringLiteral("Media"));
        window.catalog().seed(
            {.libraries = QList<LibraryInfo>{test::libraryRecord(
                 QDir(media).filePath(QStringLiteral("Alpha.fcpbundle")), QStringLiteral("Media"))}});
        window.show();
        // Questions asked while the window was being shown are cleared, so none of them is left
        // over in a test.
        window.prompts->questions.clear();
    }

    SearchField* field() const { return window.content().searchField(); }

    // A user's click on a tick box: on its indicator, at the left.
    static void clickBox(QCheckBox* box) {
        // The point is 6 pixels in from the left edge, at half the box's height; a box 20 pixels
        // high is clicked at (6, 10).
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // How many searches of a text of `text`'s length the activity log says have begun.
    static qsizetype searchesBegun(const QString& text) {
        // Only the length tells searches apart, so for "Alpha" this counts every begun search of
        // any five-character text.
        const QString begin = QStringLiteral("  search  begin len=%1").arg(text.size());
        const QStringList lines = test::lines(ActivityLog::url());
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.endsWith(begin); });
    }

    // The flag stored under `key`, or nothing when the key holds no flag.
    std::optional<bool> storedFlag(const QString& key) const {
        const auto& store = window.env.settings;
        // A key holding text or nothing gives nullopt, so the default passed on the next line is
        // never what gets returned.
        if (!store->holds(key, platform::SettingsStore::Type::Flag))
            return std::nullopt;
        return store->flag(key, true);
    }

    // The ticks are listed in the order of allSearchAreas(), and the other test indexes this list
    // by the enum's value.
    QList<bool> areaTicks() const {
        QList<bool> ticks;
        for (const SearchArea area : allSearchAreas())
            ticks.append(field()->areaBox(area)->isChecked());
        return ticks;
    }
    bool anyAreaEnabled() const {
        for (const SearchArea area : allSearchAreas()) {
            if (field()->areaBox(area)->isEnabled())
                return true;
        }
        return false;
    }
    bool everyAreaEnabled() const {
        for (const SearchArea area : allSearchAreas()) {
            if (!field()->areaBox(area)->isEnabled())
                return false;
        }
        return true;
    }

    MainWindowHarness window{QStringLiteral("searchfield")};
};

} // namespace

TEST_F(MainWindowSearchFieldTest, choosingAreasSavesTheScopeAndSearchesWithoutThePause) {
    QTest::keyClicks(field()->lineEdit(), QStringLiteral("Alpha"));
    ASSERT_TRUE(
        test::waitUntil([&] { return window.content().state().appliedSearch == QStringLiteral("Alpha"); }));
    EXPECT_EQ(window.content().state().search, QStringLiteral("Alpha"));

    QTest::mouseClick(field()->choicesButton(), Qt::LeftButton);
    ASSERT_TRUE(field()->choicesShown());

    // Each step clicks one box and states what follows. The steps build on each other: All fields
    // goes off with roles still ticked, then roles is unticked while All fields stays off.
    struct Step {
        const char* name;
        QCheckBox* box;
        bool all;
        bool rolesTicked;
    };
    const Step steps[] = {
        {"All fields off", field()->allFieldsBox(), false, true},
        {"Roles unticked", field()->areaBox(SearchArea::roles), false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The generation, the shown result's id and the begin count are read before the click, so
        // each step checks only its own search.
        const qint64 before = window.content().searchScheduler().generation();
        const qint64 shownID = window.content().state().searchResult.id;
        const qsizetype begun = searchesBegun(QStringLiteral("Alpha"));
        clickBox(step.box);
        const WindowState& state = window.content().state();
        EXPECT_EQ(state.scope.all, step.all);
        EXPECT_EQ(state.scope.areas.contains(SearchArea::roles), step.rolesTicked);
        // Thirteen areas, all ticked to start with; unticking roles leaves 12.
        EXPECT_EQ(state.scope.areas.size(), step.rolesTicked ? 13 : 12);
        EXPECT_EQ(storedFlag(QStringLiteral("searchAllFields")), std::optional<bool>(step.all));
        EXPECT_EQ(storedFlag(QStringLiteral("searchRoles")), std::optional<bool>(step.rolesTicked));
        EXPECT_EQ(storedFlag(QStringLiteral("searchKeywords")), std::optional<bool>(true));
        // One search of the same text, begun once what was queued has run: it did not wait
        // out the typing pause. Its result follows from the engine.
        ASSERT_EQ(window.content().searchScheduler().generation(), before + 1);
        // The generation rose as soon as the box was clicked, but the "begin" line only appears
        // once queued events have run.
        test::runQueued();
        EXPECT_EQ(searchesBegun(QStringLiteral("Alpha")), begun + 1);
        // The result's id rises with each engine run, so a larger id means a new result replaced
        // the one shown before.
        ASSERT_TRUE(test::waitUntil([&] { return state.searchResult.id > shownID; }));
        EXPECT_EQ(state.appliedSearch, QStringLiteral("Alpha"));
    }
    // What the window holds is what a new window loads.
    EXPECT_EQ(SearchScope::load(), window.content().state().scope);
}

TEST_F(MainWindowSearchFieldTest, areaBoxesAreLockedWithTheirTicksWhileAllFieldsIsOn) {
    QTest::mouseClick(field()->choicesButton(), Qt::LeftButton);
    ASSERT_TRUE(field()->choicesShown());
    QLabel* note = field()->note();
    // One tick for each of the 13 areas.
    const QList<bool> everyTick(13, true);

    // A new catalogue: all fields, every area ticked, none of them changeable.
    EXPECT_TRUE(field()->allFieldsBox()->isChecked());
    EXPECT_EQ(areaTicks(), everyTick);
    EXPECT_FALSE(anyAreaEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), kAllFieldsNote);
    // A locked box ignores the click: its tick stays and the scope is still the default.
    clickBox(field()->areaBox(SearchArea::keywords));
    EXPECT_EQ(areaTicks(), everyTick);
    EXPECT_EQ(window.content().state().scope, SearchScope());

    clickBox(field()->allFieldsBox());
    EXPECT_TRUE(everyAreaEnabled());
    EXPECT_EQ(note->text(), kTickedOnlyNote);
    clickBox(field()->areaBox(SearchArea::keywords));
    clickBox(field()->areaBox(SearchArea::roles));
    QList<bool> twoOff = everyTick;
    // The enum's value is used as the box's position in the list from areaTicks().
    twoOff[static_cast<int>(SearchArea::keywords)] = false;
    twoOff[static_cast<int>(SearchArea::roles)] = false;
    EXPECT_EQ(areaTicks(), twoOff);

    // Back on: the boxes lock and keep the two unticked, and the scope keeps them too.
    clickBox(field()->allFieldsBox());
    EXPECT_FALSE(anyAreaEnabled());
    EXPECT_EQ(areaTicks(), twoOff);
    EXPECT_EQ(note->text(), kAllFieldsNote);
    EXPECT_TRUE(window.content().state().scope.all);
    // 13 areas less keywords and roles gives 11.
    EXPECT_EQ(window.content().state().scope.areas.size(), 11);

    // Every area unticked with all fields off matches nothing, and says so.
    clickBox(field()->allFieldsBox());
    for (const SearchArea area : allSearchAreas()) {
        if (field()->areaBox(area)->isChecked())
            clickBox(field()->areaBox(area));
    }
    EXPECT_EQ(areaTicks(), QList<bool>(13, false));
    EXPECT_TRUE(window.content().state().scope.areas.isEmpty());
    EXPECT_EQ(note->text(), kTickedOnlyNote);
}

// The flags are written before start(), so the field must take its state from the store and not
// from defaults.
TEST(MainWindowSearchFieldStart, showsTheStoredScope) {
    MainWindowHarness window(QStringLiteral("searchfield-stored"));
    window.env.settings->setFlag(QStringLiteral("searchAllFields"), false);
    window.env.settings->setFlag(QStringLiteral("searchRoles"), false);
    // Not a flag: counts as ticked.
    window.env.settings->setText(QStringLiteral("searchKeywords"), QStringLiteral("no"));
    window.start();
    const SearchField* field = window.content().searchField();
    EXPECT_FALSE(field->allFieldsBox()->isChecked());
    EXPECT_FALSE(field->areaBox(SearchArea::roles)->isChecked());
    EXPECT_TRUE(field->areaBox(SearchArea::keywords)->isChecked());
    // All fields is stored off, so the area boxes start unlocked.
    EXPECT_TRUE(field->areaBox(SearchArea::roles)->isEnabled());
    EXPECT_EQ(field->note()->text(), kTickedOnlyNote);
    EXPECT_EQ(field->scope(), window.content().state().scope);
}

TEST_F(MainWindowSearchFieldTest, findCommandFocusesTheFieldWhetherOrNotTheChoicesAreOpen) {
    struct Case {
        const char* name;
        bool choicesOpen;
    };
    const Case cases[] = {{"choices closed", false}, {"choices open", true}};
    window.content().setSearch(QStringLiteral("interview"));
    // The text is set and drained first, so the selection checked later has something to cover.
    window.drain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus moves away first, so the focus check after the post shows the command moved it.
        window.content().sidebarView()->setFocus();
        // The choices are set open or shut to match the case before the command is posted.
        field()->setChoicesShown(c.choicesOpen);
        ASSERT_NE(window.content().window()->focusWidget(), field()->lineEdit());

        window.post(AppAction::focusSearch());
        EXPECT_EQ(window.content().window()->focusWidget(), field()->lineEdit());
        // The whole text is selected, so the next key typed replaces it.
        EXPECT_EQ(field()->lineEdit()->selectedText(), QStringLiteral("interview"));
        // The find command closes the choices if they were open.
        EXPECT_FALSE(field()->choicesShown());
    }
}

TEST_F(MainWindowSearchFieldTest, promptFollowsTheTab) {
    struct Case {
        const char* tab;
        const char* prompt;
    };
    const Case cases[] = {
        {"Media Files", "File name, e.g. C0006"},
        {"Browser", "Search"},
        {"Projects", "Search"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // The mode is set by posting the tab's name as the action's argument.
        window.post(AppAction::setMode(), QString::fromUtf8(c.tab));
        EXPECT_EQ(field()->prompt(), QString::fromUtf8(c.prompt));
        // The prompt and the line edit's placeholder must be the same text.
        EXPECT_EQ(field()->lineEdit()->placeholderText(), QString::fromUtf8(c.prompt));
    }
    // The field is reached by this object name, so renaming it breaks anything that finds the
    // field by name.
    EXPECT_EQ(field()->objectName(), QStringLiteral("searchField"));
}
