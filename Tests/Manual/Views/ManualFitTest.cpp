// The manual's view at the widths of its window, offscreen, with and without "Larger Text": the
// sections a question lists show their whole titles (three sections of one chapter begin alike
// and differ only at their end), in as many rows as they need, and the contents list wraps a
// long title instead of cutting it.

#include "App/AppSettings.h"
#include "Manual/Views/ManualView.h"
#include "Platform/LanguageModel.h"
#include "Platform/Services.h"
#include "Platform/SystemLanguageModel.h"
#include "Tests/Harness/FitCases.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace pellimor;
namespace layout = pellimor::test::layout;

namespace {

using test::fit::Case;

class ManualFitTest : public ::testing::TestWithParam<Case> {
protected:
    ManualFitTest() {
        AppSettings::setManualDoc(QStringLiteral("Manual"));
        AppSettings::setComfortable(GetParam().larger);
    }
    ~ManualFitTest() override { AppSettings::setComfortable(false); }

    // No written answers: the sections alone.
    platform::ScopedServices scope{[] {
        platform::Services s;
        s.languageModel =
            std::make_shared<platform::SystemLanguageModel>(platform::SystemLanguageModel::Setup{});
        return s;
    }()};
};

TEST_P(ManualFitTest, theSectionsOfAQuestionShowTheirWholeTitles) {
    // The view in a window of the width given, as the manual window holds it.
    QWidget window;
    window.resize(GetParam().width, 800);
    ManualView view(&window);
    view.setGeometry(window.rect());
    window.show();
    view.findChild<QLineEdit*>(QStringLiteral("question"))
        ->setText(QStringLiteral("eject a backup drive role"));
    view.ask();
    ASSERT_TRUE(test::waitUntil([&] { return !view.panel().matches.isEmpty(); }));
    test::drain();
    // Drawn, as a window on the screen is.
    window.grab();

    QStringList titles;
    int alike = 0;
    for (const QPushButton* button : view.findChildren<QPushButton*>()) {
        if (!button->objectName().startsWith(QStringLiteral("section ")) || !button->isVisible())
            continue;
        titles.append(button->text());
        if (button->text().startsWith(QStringLiteral("Drives: roles and ejecting")))
            ++alike;
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString() << " is cut";
        // What it draws: the whole title.
        EXPECT_EQ(button->property("shownTitle").toString().toStdString(), button->text().toStdString());
        const QRect inView(button->mapTo(&view, QPoint(0, 0)), button->size());
        EXPECT_TRUE(view.rect().contains(inView))
            << button->text().toStdString() << " lies outside the window";
    }
    // The case the question is chosen for: sections that begin alike.
    EXPECT_GE(alike, 2) << titles.join(QStringLiteral(" | ")).toStdString();
    // A window this wide can hold the view with its answers.
    EXPECT_LE(view.minimumSizeHint().width(), GetParam().width);
    const QList<layout::Finding> found =
        layout::check(view.findChild<QWidget*>(QStringLiteral("answerPanel")));
    EXPECT_TRUE(found.isEmpty()) << layout::describe(found).toStdString();
}

TEST_P(ManualFitTest, theContentsWrapALongTitleOntoMoreLines) {
    // The list's widths are chosen for the wide DejaVu Sans, which the program installs; in a
    // narrower face (Noto Sans, say) every title may fit on one line, and there would be no
    // wrapping to look at.
    const QFont before = QApplication::font();
    QFont dejaVu = before;
    dejaVu.setFamilies({QStringLiteral("DejaVu Sans")});
    QApplication::setFont(dejaVu);
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    ManualView view;
    view.resize(GetParam().width, 800);
    view.show();
    test::drain();
    auto* contents = view.findChild<QListWidget*>(QStringLiteral("contents"));
    ASSERT_NE(contents, nullptr);
    ASSERT_GT(contents->count(), 0);
    const QFontMetrics metrics(contents->font());
    int wrapped = 0;
    for (int row = 0; row < contents->count(); ++row) {
        const QListWidgetItem* item = contents->item(row);
        const QRect shown = contents->visualItemRect(item);
        ASSERT_GT(shown.width(), 0);
        EXPECT_LE(shown.right(), contents->viewport()->width()) << item->text().toStdString();
        // What the title needs at the row's width, wrapped at its words.
        const QRect need =
            metrics.boundingRect(QRect(0, 0, shown.width() - 8, 100000), Qt::TextWordWrap, item->text());
        EXPECT_GE(shown.height(), need.height()) << item->text().toStdString();
        if (need.height() > metrics.height())
            ++wrapped;
    }
    // The list's width here is too narrow for some title on one line.
    EXPECT_GT(wrapped, 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, ManualFitTest,
                         ::testing::Values(Case{960, false}, Case{960, true}, Case{1280, false},
                                           Case{1280, true}));

} // namespace
