// The Settings window offscreen: its controls show the stored settings, write them at once
// when the user changes them, and follow changes made elsewhere.

#include "Shell/Views/SettingsWindow.h"

#include "App/Appearance.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/Wait.h"
#include "Widgets/DarkLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellimor;
using Type = platform::SettingsStore::Type;

namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    test::ScopedSettings settings;
    std::unique_ptr<SettingsWindow> window;

    void open() {
        window = std::make_unique<SettingsWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    template <typename T> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QCheckBox* toggle(const char* key) const { return control<QCheckBox>(key); }
    // Clicks the box itself: a check box laid out wider than its text takes no click in its
    // empty part.
    static void click(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    QComboBox* picker(const char* key) const { return control<QComboBox>(key); }
    void showTab(int index) { window->tabs()->setCurrentIndex(index); }
};

TEST_F(SettingsWindowTest, anEmptyStoreShowsTheDefaults) {
    open();
    EXPECT_EQ(window->tabs()->tabText(0), QStringLiteral("Appearance"));
    EXPECT_EQ(window->tabs()->tabText(1), QStringLiteral("Scanning"));
    EXPECT_EQ(picker("appearance")->currentText(), QStringLiteral("Match my Mac"));
    EXPECT_FALSE(toggle("comfortableText")->isChecked());
    EXPECT_EQ(toggle("comfortableText")->text(), QStringLiteral("Larger Text"));
    EXPECT_TRUE(toggle("autoRefresh")->isChecked());
    EXPECT_TRUE(toggle("skipSafetyNet")->isChecked());
    EXPECT_TRUE(toggle("skipFCPBackups")->isChecked());
    EXPECT_FALSE(toggle("fullRescan")->isChecked());
    EXPECT_TRUE(toggle("makePosters")->isChecked());
    EXPECT_EQ(picker("folderDepth")->currentText(), QStringLiteral("5"));
    EXPECT_EQ(picker("scanThreads")->currentText(), QStringLiteral("2"));
    EXPECT_TRUE(
        toggle("skipFCPBackups")->toolTip().startsWith(QStringLiteral("Final Cut saves a small copy")));
    // Showing the window writes nothing.
    for (const char* key : {"appearance", "comfortableText", "autoRefresh", "skipSafetyNet", "skipFCPBackups",
                            "fullRescan", "makePosters", "folderDepth", "scanThreads"})
        EXPECT_FALSE(settings.store->contains(QString::fromLatin1(key))) << key;
}

TEST_F(SettingsWindowTest, userChangesAreWrittenAtOnce) {
    open();
    click(toggle("comfortableText"));
    EXPECT_TRUE(settings.store->holds(QStringLiteral("comfortableText"), Type::Flag));
    EXPECT_TRUE(settings.store->flag(QStringLiteral("comfortableText"), false));

    picker("appearance")->setFocus();
    QTest::keyClick(picker("appearance"), Qt::Key_Down); // "Light"
    EXPECT_EQ(settings.store->text(QStringLiteral("appearance")), QStringLiteral("light"));
    QTest::keyClick(picker("appearance"), Qt::Key_Down); // "Dark"
    EXPECT_EQ(settings.store->text(QStringLiteral("appearance")), QStringLiteral("dark"));

    showTab(1);
    click(toggle("skipSafetyNet"));
    EXPECT_TRUE(settings.store->holds(QStringLiteral("skipSafetyNet"), Type::Flag));
    EXPECT_FALSE(settings.store->flag(QStringLiteral("skipSafetyNet"), true));
    click(toggle("fullRescan"));
    EXPECT_TRUE(settings.store->flag(QStringLiteral("fullRescan"), false));

    QTest::keyClick(picker("folderDepth"), Qt::Key_Down); // "8"
    EXPECT_TRUE(settings.store->holds(QStringLiteral("folderDepth"), Type::Integer));
    EXPECT_EQ(settings.store->integer(QStringLiteral("folderDepth"), 0), 8);
    QTest::keyClick(picker("scanThreads"), Qt::Key_Up); // "1 (slow NAS)"
    EXPECT_EQ(settings.store->integer(QStringLiteral("scanThreads"), 0), 1);
}

TEST_F(SettingsWindowTest, controlsFollowChangesMadeElsewhere) {
    open();
    settings.store->setFlag(QStringLiteral("comfortableText"), true); // the View menu's "Larger Text"
    settings.store->setText(QStringLiteral("appearance"), QStringLiteral("dark"));
    settings.store->setFlag(QStringLiteral("makePosters"), false);
    settings.store->setInteger(QStringLiteral("scanThreads"), 4);
    EXPECT_TRUE(toggle("comfortableText")->isChecked());
    EXPECT_EQ(picker("appearance")->currentText(), QStringLiteral("Dark"));
    EXPECT_FALSE(toggle("makePosters")->isChecked());
    EXPECT_EQ(picker("scanThreads")->currentText(), QStringLiteral("4 (fast SSD)"));

    settings.store->remove(QStringLiteral("makePosters"));
    EXPECT_TRUE(toggle("makePosters")->isChecked());
}

TEST_F(SettingsWindowTest, aValueThatIsNoChoiceSelectsNothingAndStaysStored) {
    settings.store->setInteger(QStringLiteral("folderDepth"), 7);
    settings.store->setInteger(QStringLiteral("scanThreads"), 3);
    settings.store->setText(QStringLiteral("appearance"), QStringLiteral("Dark"));
    open();
    EXPECT_EQ(picker("folderDepth")->currentIndex(), -1);
    EXPECT_EQ(picker("scanThreads")->currentIndex(), -1);
    EXPECT_EQ(picker("appearance")->currentIndex(), -1);

    // Other controls write only their own keys.
    showTab(1);
    click(toggle("autoRefresh"));
    EXPECT_FALSE(settings.store->flag(QStringLiteral("autoRefresh"), true));
    EXPECT_EQ(settings.store->integer(QStringLiteral("folderDepth"), 0), 7);
    EXPECT_EQ(settings.store->integer(QStringLiteral("scanThreads"), 0), 3);
    EXPECT_EQ(settings.store->text(QStringLiteral("appearance")), QStringLiteral("Dark"));
}

TEST_F(SettingsWindowTest, countsBelowOneSelectNothingAndStayStored) {
    // What a scan makes of them (5 levels, 1 library) is the scan's rule, not a choice the user
    // made: the pickers show no choice until the user picks one.
    settings.store->setInteger(QStringLiteral("folderDepth"), 0);
    settings.store->setInteger(QStringLiteral("scanThreads"), -1);
    open();
    EXPECT_EQ(picker("folderDepth")->currentIndex(), -1);
    EXPECT_EQ(picker("scanThreads")->currentIndex(), -1);
    EXPECT_EQ(settings.store->integer(QStringLiteral("folderDepth"), 5), 0);
    EXPECT_EQ(settings.store->integer(QStringLiteral("scanThreads"), 2), -1);

    // A value of another type reads as the default.
    settings.store->setText(QStringLiteral("folderDepth"), QStringLiteral("8"));
    EXPECT_EQ(picker("folderDepth")->currentText(), QStringLiteral("5"));
}

TEST_F(SettingsWindowTest, eachTabTakesAtLeastItsFrameAndTheWindowFollowsTheTab) {
    open();
    QWidget* look = window->tabs()->widget(0);
    QWidget* scan = window->tabs()->widget(1);
    test::drain();
    // The style may let the page overlap the tab bar by a pixel or two.
    EXPECT_GE(look->width(), 420);
    EXPECT_GE(look->height(), 156);
    const QSize lookWindow = window->size();

    showTab(1);
    test::drain();
    EXPECT_GE(scan->width(), 420);
    EXPECT_GE(scan->height(), 276);
    EXPECT_GT(window->height(), lookWindow.height());

    showTab(0);
    test::drain();
    EXPECT_EQ(window->size(), lookWindow);
}

// Every toggle and picker shows its whole title inside the window, with and without "Larger
// Text": the toggles span the form, and a page grows past its frame when its font needs it.
TEST_F(SettingsWindowTest, noTitleIsCutAtEitherTextSize) {
    open();
    for (const bool larger : {false, true}) {
        settings.store->setFlag(QStringLiteral("comfortableText"), larger);
        for (const int tab : {0, 1}) {
            showTab(tab);
            test::drain();
            QWidget* page = window->tabs()->widget(tab);
            const QRect inside = page->contentsRect();
            for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
                SCOPED_TRACE(box->text().toStdString() + (larger ? " (Larger Text)" : ""));
                EXPECT_GE(box->width(), box->sizeHint().width());
                EXPECT_TRUE(inside.contains(box->geometry())) << box->x() << "+" << box->width();
            }
            for (QComboBox* combo : page->findChildren<QComboBox*>()) {
                SCOPED_TRACE(combo->objectName().toStdString() + (larger ? " (Larger Text)" : ""));
                EXPECT_GE(combo->width(), combo->minimumSizeHint().width());
                EXPECT_TRUE(inside.contains(combo->geometry()));
            }
        }
    }
}

TEST_F(SettingsWindowTest, closesFromTheKeyboard) {
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
        open();
        window->activateWindow();
        QTest::keySequence(window.get(), keys);
        EXPECT_FALSE(window->isVisible()) << keys.toString().toStdString();
    }
}

// The window reads like the main window: its font the body (10 points offscreen, where no
// desktop font is named) times the font scale, its colours from "appearance", and each tab
// with its symbol.
TEST_F(SettingsWindowTest, takesTheMainWindowsLookAndFont) {
    open();
    for (int i = 0; i < window->tabs()->count(); ++i)
        EXPECT_FALSE(window->tabs()->tabIcon(i).isNull()) << i;

    EXPECT_DOUBLE_EQ(window->font().pointSizeF(), Appearance::bodyPoints(std::nullopt, false));
    const int plainHeight = toggle("comfortableText")->sizeHint().height();
    settings.store->setFlag(QStringLiteral("comfortableText"), true);
    EXPECT_DOUBLE_EQ(window->font().pointSizeF(), Appearance::bodyPoints(std::nullopt, true));
    EXPECT_DOUBLE_EQ(toggle("comfortableText")->font().pointSizeF(),
                     Appearance::bodyPoints(std::nullopt, true));
    EXPECT_GT(toggle("comfortableText")->sizeHint().height(), plainHeight);

    settings.store->setText(QStringLiteral("appearance"), QStringLiteral("dark"));
    EXPECT_TRUE(DarkLook::isDark(window.get()));
    EXPECT_TRUE(DarkLook::isDark(toggle("comfortableText")));
    settings.store->setText(QStringLiteral("appearance"), QStringLiteral("light"));
    EXPECT_FALSE(DarkLook::isDark(window.get()));
    // The symbols follow the look's text colour.
    const QImage lightSymbol = window->tabs()->tabIcon(0).pixmap(16).toImage();
    settings.store->setText(QStringLiteral("appearance"), QStringLiteral("dark"));
    EXPECT_NE(window->tabs()->tabIcon(0).pixmap(16).toImage(), lightSymbol);
}

// On every screen an editor has, in the desktop's font at either size, each tab reads whole in
// either appearance and at either text size: no title cut, nothing outside the window, and the
// window no larger than the screen.
class SettingsWindowLayout : public ::testing::TestWithParam<QString> {};

TEST_P(SettingsWindowLayout, everyTabReadsWholeOnEveryScreen) {
    if (!test::layout::lookHere(GetParam()))
        return;
    test::ScopedSettings settings;
    test::layout::forEachPlatformFont(GetParam(), [&settings](const test::layout::PlatformFont& font) {
        SettingsWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (const bool larger : {false, true}) {
            for (const char* look : {"light", "dark"}) {
                settings.store->setFlag(QStringLiteral("comfortableText"), larger);
                settings.store->setText(QStringLiteral("appearance"), QString::fromLatin1(look));
                for (int tab = 0; tab < window.tabs()->count(); ++tab) {
                    window.tabs()->setCurrentIndex(tab);
                    test::drain();
                    const QList<test::layout::Finding> found = test::layout::check(&window);
                    EXPECT_TRUE(found.isEmpty()) << window.tabs()->tabText(tab).toStdString() << ", "
                                                 << test::layout::lookName(font, larger) << ", " << look
                                                 << test::layout::describe(found).toStdString();
                }
            }
        }
        settings.store->setFlag(QStringLiteral("comfortableText"), false);
    });
}

INSTANTIATE_TEST_SUITE_P(Fonts, SettingsWindowLayout, ::testing::ValuesIn(test::layout::platformFamilies()),
                         test::layout::familyName);

} // namespace
