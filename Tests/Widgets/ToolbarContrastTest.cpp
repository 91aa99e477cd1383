/*
 * Checks ToolbarContrast: a main window gets a toolbar shaped like the program's, the window gets
 * a dark or light palette, a pass runs, and each button is checked for whether it carries a
 * ButtonText brush of its own. The first test drives `apply` directly, the second lets a
 * ToolbarContrastProbe react to showing, toolbar updates and palette changes, and the third shows
 * that schedules made in one turn of the event loop fold into one pass. `tinted` is the check
 * every test shares, and PaletteWrites proves that a repeat pass writes nothing.
 */
#include "Widgets/ToolbarContrast.h"

#include "Tests/Harness/Wait.h"
#include "Widgets/ToolbarContrastProbe.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// The dark palette gives window and button text this colour and HighlightedText kDarkEmphasis, so
// titled buttons are expected to carry the first and the unselected segment the second; kOwnTint
// is the working button's own colour, which every pass must leave alone.
const QColor kDarkText(236, 236, 236);
const QColor kDarkEmphasis(255, 255, 255);
const QColor kOwnTint(52, 199, 89);

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(53, 53, 53));
    palette.setColor(QPalette::WindowText, kDarkText);
    palette.setColor(QPalette::Button, QColor(53, 53, 53));
    palette.setColor(QPalette::ButtonText, kDarkText);
    palette.setColor(QPalette::HighlightedText, kDarkEmphasis);
    return palette;
}

// Sets the same roles as darkPalette with black text, so a pass under it must take tints away
// rather than write new ones.
QPalette lightPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(239, 239, 239));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Button, QColor(239, 239, 239));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// Counts palette writes on the buttons it watches.
class PaletteWrites : public QObject {
public:
    int count = 0;
    void watch(QWidget* widget) { widget->installEventFilter(this); }

protected:
    // Returns false so the event still reaches the button: the filter only counts, never swallows.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            ++count;
        return false;
    }
};

// A main window with a toolbar like the program's: titled buttons, an icon-only one, the
// working-drives button with its own green tint, a two-segment exclusive group; and a titled
// button outside the toolbar.
struct Window {
    QMainWindow window;
    QToolBar* toolbar = nullptr;
    QToolButton* scan = nullptr;
    QToolButton* date = nullptr;
    QToolButton* iconOnly = nullptr;
    QToolButton* working = nullptr;
    QToolButton* libraries = nullptr;
    QToolButton* browser = nullptr;
    QPushButton* outside = nullptr;
    QAction* browserAction = nullptr;

    Window() {
        toolbar = window.addToolBar(QStringLiteral("Main"));
        // Exclusive, so checking one segment unchecks the other; the swap later in the test relies
        // on this.
        auto* tabs = new QActionGroup(toolbar);
        tabs->setExclusive(true);
        QAction* librariesAction = toolbar->addAction(QStringLiteral("Libraries"));
        browserAction = toolbar->addAction(QStringLiteral("Browser"));
        for (QAction* action : {librariesAction, browserAction}) {
            action->setCheckable(true);
            tabs->addAction(action);
        }
        // Libraries starts selected, which makes Browser the unselected segment in the first dark
        // pass.
        librariesAction->setChecked(true);
        libraries = button(librariesAction);
        browser = button(browserAction);

        scan = button(toolbar->addAction(QStringLiteral("Scan")));
        date = button(toolbar->addAction(QStringLiteral("Modified")));
        // No icon and no title: a button a pass must never tint.
        iconOnly = button(toolbar->addAction(QIcon(), QString()));

        // Added as a widget, not through an action, and given its own ButtonText; isProtected must
        // report it, and both looks must keep kOwnTint on it.
        working = new QToolButton;
        working->setText(QStringLiteral("Working"));
        working->setAccessibleName(QStringLiteral("Working drives only"));
        QPalette own = working->palette();
        own.setColor(QPalette::ButtonText, kOwnTint);
        working->setPalette(own);
        toolbar->addWidget(working);

        // The date button's owner gave it a colour of its own for another role.
        QPalette dateOwn = date->palette();
        // Base, not ButtonText: the light pass clears the tint and must leave this role as the
        // owner set it.
        dateOwn.setColor(QPalette::Base, Qt::magenta);
        date->setPalette(dateOwn);

        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        outside = new QPushButton(QStringLiteral("Outside"));
        layout->addWidget(outside);
        window.setCentralWidget(central);
    }

    QToolButton* button(QAction* action) {
        // widgetForAction returns the button the toolbar made for the action; qobject_cast gives
        // null if that widget is not a QToolButton.
        return qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    }
};

bool tinted(const QAbstractButton* button) {
    // Checks whether the button's own palette set the brush rather than whether the colour
    // matches, so a light pass must unset the role, not just write black into it.
    return button->palette().isBrushSet(QPalette::Active, QPalette::ButtonText);
}

} // namespace

TEST(ToolbarContrast, darkTintsTitledToolbarButtonsAndLightClearsThem) {
    Window w;
    ASSERT_TRUE(ToolbarContrast::install());
    ASSERT_TRUE(ToolbarContrast::install()); // also when already in force
    EXPECT_TRUE(ToolbarContrast::installed());

    EXPECT_TRUE(ToolbarContrast::inToolbar(w.scan));
    EXPECT_FALSE(ToolbarContrast::inToolbar(w.outside));
    EXPECT_TRUE(ToolbarContrast::isProtected(w.working));
    EXPECT_TRUE(ToolbarContrast::isSegment(w.browser));
    EXPECT_FALSE(ToolbarContrast::isSegment(w.scan));

    // Roles the buttons did not set themselves come down from the window's palette, which is what
    // the pass reads.
    w.window.setPalette(darkPalette());
    ToolbarContrast::apply(&w.window);
    for (QAbstractButton* titled :
         {static_cast<QAbstractButton*>(w.scan), static_cast<QAbstractButton*>(w.date)}) {
        EXPECT_TRUE(tinted(titled)) << titled->text().toStdString();
        EXPECT_EQ(titled->palette().color(QPalette::Active, QPalette::ButtonText), kDarkText);
        // Inactive is checked too, so the label keeps its colour when the window loses focus.
        EXPECT_EQ(titled->palette().color(QPalette::Inactive, QPalette::ButtonText), kDarkText);
    }
    EXPECT_FALSE(tinted(w.iconOnly));
    EXPECT_EQ(w.working->palette().color(QPalette::ButtonText), kOwnTint);
    EXPECT_FALSE(tinted(w.outside));
    // Segments: the unselected one draws a light label, the selected one keeps the style's.
    EXPECT_FALSE(tinted(w.libraries));
    EXPECT_TRUE(tinted(w.browser));
    EXPECT_EQ(w.browser->palette().color(QPalette::ButtonText), kDarkEmphasis);

    // A second pass over an unchanged window writes nothing (so it cannot feed itself).
    PaletteWrites writes;
    // Watching starts only after the first pass, so only writes made by the repeat pass are
    // counted.
    for (QWidget* button : w.toolbar->findChildren<QAbstractButton*>())
        writes.watch(button);
    ToolbarContrast::apply(&w.window);
    EXPECT_EQ(writes.count, 0);

    // Selecting the other segment swaps them.
    w.browserAction->setChecked(true);
    // Browser is now selected, so the light label moves to Libraries.
    ToolbarContrast::apply(&w.window);
    EXPECT_TRUE(tinted(w.libraries));
    EXPECT_FALSE(tinted(w.browser));

    w.window.setPalette(lightPalette());
    ToolbarContrast::apply(&w.window);
    for (QAbstractButton* button : w.toolbar->findChildren<QAbstractButton*>()) {
        if (button != w.working) {
            EXPECT_FALSE(tinted(button)) << button->text().toStdString();
        }
    }
    // Black comes from the window's palette once the button's own brush is gone.
    EXPECT_EQ(w.scan->palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_EQ(w.working->palette().color(QPalette::ButtonText), kOwnTint);
    // What the owner set stays.
    EXPECT_TRUE(w.date->palette().isBrushSet(QPalette::Active, QPalette::Base));
    EXPECT_EQ(w.date->palette().color(QPalette::Base), QColor(Qt::magenta));

    ToolbarContrast::apply(nullptr); // no window: nothing
}

TEST(ToolbarContrast, theProbeFollowsTheLookWithoutATimer) {
    Window w;
    // The probe is parented to the window, so the window owns it and the test never deletes it.
    auto* probe = new ToolbarContrastProbe(&w.window);
    w.window.setPalette(darkPalette());
    w.window.show();
    // waitUntil keeps the event loop turning until the condition holds, since the probe's pass
    // runs from the loop.
    ASSERT_TRUE(test::waitUntil([&] { return tinted(w.scan); }));
    EXPECT_TRUE(ToolbarContrast::installed()); // showing put the segment rule in force
    EXPECT_TRUE(tinted(w.browser));

    w.browserAction->setChecked(true); // a toolbar update
    ASSERT_TRUE(test::waitUntil([&] { return tinted(w.libraries) && !tinted(w.browser); }));

    w.window.setPalette(lightPalette());
    ASSERT_TRUE(test::waitUntil([&] { return !tinted(w.scan) && !tinted(w.libraries); }));
    EXPECT_GT(probe->passes(), 0);
}

TEST(ToolbarContrast, triggersInOneTurnMakeOnePass) {
    // A hidden window never paints, so only the schedule calls and the palette change below can
    // queue a pass.
    Window w; // never shown: no repaints of its own
    ToolbarContrastProbe probe(&w.window);
    probe.schedule();
    probe.schedule();
    w.window.setPalette(darkPalette()); // a palette change schedules too
    probe.schedule();
    // Delivers the meta-calls posted to the probe without running a full event loop; three
    // schedules and a palette change yield a single pass.
    QCoreApplication::sendPostedEvents(&probe, QEvent::MetaCall);
    EXPECT_EQ(probe.passes(), 1);
    EXPECT_TRUE(tinted(w.scan));

    probe.schedule();
    QCoreApplication::sendPostedEvents(&probe, QEvent::MetaCall);
    EXPECT_EQ(probe.passes(), 2);
}
