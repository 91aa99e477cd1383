// The "Report a Problem" window closed from the keyboard, offscreen: Escape and the close key
// (Ctrl+W) close it from wherever the keyboard is in it, and what was typed is there when it
// opens again.

#include "Catalogue/Store/Catalog.h"
#include "Shell/Views/ReportWindow.h"
#include "Tests/Support/CatalogTestEnv.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace pellimor;
using test::CatalogTestEnv;

TEST(ReportWindowKeys, escapeAndTheCloseKeyCloseTheWindowAndKeepTheNote) {
    CatalogTestEnv env{QStringLiteral("report-keys")};
    const std::unique_ptr<Catalog> catalog = env.makeCatalog();
    ReportWindow window(*catalog);
    auto* note = window.findChild<QPlainTextEdit*>(QStringLiteral("note"));
    auto* copy = window.findChild<QPushButton*>(QStringLiteral("copy"));
    ASSERT_NE(note, nullptr);
    ASSERT_NE(copy, nullptr);

    struct Case {
        const char* name;
        QWidget* focus;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Escape in the note", note, Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+W in the note", note, Qt::Key_W, Qt::ControlModifier},
        {"Escape on a button", copy, Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+W on a button", copy, Qt::Key_W, Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(CatalogTestEnv::waitUntil([&] { return QApplication::activeWindow() == &window; }));
        note->setFocus();
        QTest::keyClicks(note, QStringLiteral("It froze"));
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);

        QTest::keyClick(c.focus, Qt::Key(c.key), c.modifiers);
        EXPECT_FALSE(window.isVisible());
        // Ctrl+W wrote nothing into the note on its way.
        EXPECT_EQ(note->toPlainText(), QStringLiteral("It froze"));
        window.show();
        EXPECT_EQ(note->toPlainText(), QStringLiteral("It froze"));
        note->clear();
    }
}
