#pragma once

// A sheet on an editor's screen: the window it opens over placed as an editor has the main
// window, and what is wrong with the sheet there (outside the screen, away from its window, a
// button out of view, a text cut). With layout::atScreenSizes, a sheet's test sees it on each
// of the usual screens.

#include "App/AppSettings.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Wait.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace pellimor::test::sheetfit {

// `window` as an editor has the main window: most of the screen, a little in from its corner.
inline void placeLikeMainWindow(QWidget& window) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    window.resize(room.size() * 7 / 8);
    window.move(room.topLeft() + QPoint(room.width() / 16, room.height() / 32));
    window.show();
    layout::drain(&window);
}

// The one visible sheet of type `Sheet` over `window`, once it has settled.
template <typename Sheet> Sheet* openSheet(QWidget& window) {
    Sheet* found = nullptr;
    waitUntil(
        [&] {
            for (Sheet* sheet : window.findChildren<Sheet*>())
                if (sheet->isVisible())
                    found = sheet;
            return found != nullptr;
        },
        "the sheet to open");
    if (found)
        layout::drain(found);
    return found;
}

// What is wrong with `sheet` on this screen: outside the screen, away from its window, a
// button out of view, or a text cut.
inline void expectFits(QDialog* sheet, const QStringList& buttons, const QString& what) {
    ASSERT_NE(sheet, nullptr) << what.toStdString();
    const QRect room = sheet->screen()->availableGeometry();
    const QRect frame = sheet->frameGeometry();
    EXPECT_TRUE(room.contains(frame))
        << what.toStdString() << ": sheet " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
        << frame.height() << " on a " << room.width() << "x" << room.height() << " screen";
    const QRect over = sheet->parentWidget()->window()->frameGeometry();
    EXPECT_TRUE(over.intersects(frame)) << what.toStdString() << ": the sheet is not over its window";
    for (const QString& name : buttons) {
        const auto* button = sheet->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isVisible()) << what.toStdString() << ": " << name.toStdString();
        const QRect inSheet(button->mapTo(sheet, QPoint(0, 0)), button->size());
        EXPECT_TRUE(sheet->rect().contains(inSheet))
            << what.toStdString() << ": " << name.toStdString() << " lies outside its sheet at "
            << inSheet.y() << " of " << sheet->height();
    }
    const QList<layout::Finding> found = layout::check(sheet);
    EXPECT_TRUE(found.isEmpty()) << what.toStdString() << layout::describe(found).toStdString();
    layout::keepPicture(sheet->parentWidget()->window(), what + QStringLiteral(" window"));
    layout::keepPicture(sheet, what);
}

// Opens a sheet of type `Sheet` over `window` with `open` at both text sizes, waits until
// `ready` says it shows what it is opened for, and checks that it fits with `buttons` in view.
template <typename Sheet>
void expectFitsAtBothSizes(QWidget& window, const std::function<void()>& open,
                           const std::function<bool(Sheet*)>& ready, const QStringList& buttons,
                           const QString& what) {
    for (const bool larger : {false, true}) {
        AppSettings::setComfortable(larger);
        layout::drain(&window);
        open();
        auto* sheet = openSheet<Sheet>(window);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitUntil([&] { return ready(sheet); }, "the sheet to show what it was opened for"));
        layout::drain(sheet);
        expectFits(sheet, buttons, what + (larger ? QStringLiteral(" with Larger Text") : QString()));
        sheet->reject();
        layout::drain(&window);
    }
    AppSettings::setComfortable(false);
}

} // namespace pellimor::test::sheetfit
