// The "Report a Problem" window offscreen: Escape and the close key (Ctrl+W) close it from
// wherever the keyboard is in it, and what was typed is there when it opens again; opened as
// the program opens it, every text in it reads whole on each screen size, with and without
// "Larger Text".

#include "Shell/Views/ReportWindow.h"

#include "App/AppSettings.h"
#include "Catalogue/Logs/ErrorLog.h"
#include "Catalogue/Store/Catalog.h"
#include "Shell/Views/PellimorApp.h"
#include "Tests/Harness/CatalogTestEnv.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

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
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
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

// In every look (each screen in a child process of its own, the desktop's font in two sizes,
// with and without "Larger Text"), every text of the report reads whole.
class ReportWindowLayout : public ::testing::TestWithParam<QString> {};

TEST_P(ReportWindowLayout, everyTextReadsWholeOnEveryScreen) {
    if (!test::layout::lookHere(GetParam()))
        return;
    CatalogTestEnv env{QStringLiteral("report-layout")};
    const QString volumes = test::TestEnv::freshDir(QStringLiteral("report-layout-volumes"));
    test::ScopedEnvironment volumesRoot{"TOVLIN_VOLUMES_ROOT", volumes};
    // A long line in the log, as a report holds: the report box wraps it.
    ErrorLog::write(ErrorLog::Level::error, QStringLiteral("scan"),
                    QStringLiteral("Could not read “") + QString(200, u'x') + QStringLiteral(".fcpbundle”."),
                    std::nullopt, ErrorLog::url(), ErrorLog::capBytes, QDateTime::currentDateTimeUtc());
    test::layout::forEachPlatformFont(GetParam(), [](const test::layout::PlatformFont& font) {
        PellimorApp app;
        test::layout::forEachTextSize([&](bool larger) {
            app.openReport();
            ReportWindow* window = app.reportWindow();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); }));
            test::drain();
            const QList<test::layout::Finding> found = test::layout::check(window);
            EXPECT_TRUE(found.isEmpty())
                << test::layout::lookName(font, larger) << test::layout::describe(found).toStdString();
            window->close();
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Fonts, ReportWindowLayout, ::testing::ValuesIn(test::layout::platformFamilies()),
                         test::layout::familyName);
