// The manual window on an editor's screens, offscreen: in every look (each screen in a child
// process of its own, the desktop's font in two sizes, with and without "Larger Text"), it fits
// the screen, and with a question's sections listed nothing in it is cut without an ellipsis.

#include "App/AppSettings.h"
#include "Manual/Views/ManualView.h"
#include "Platform/Services.h"
#include "Platform/SystemLanguageModel.h"
#include "Shell/Views/ManualWindow.h"
#include "Tests/Harness/LayoutCheck.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace pellimor;
namespace layout = pellimor::test::layout;

namespace {

class ManualWindowFitTest : public ::testing::TestWithParam<QString> {};

TEST_P(ManualWindowFitTest, itFitsEveryScreen) {
    if (!layout::lookHere(GetParam()))
        return;
    platform::Services services;
    services.languageModel =
        std::make_shared<platform::SystemLanguageModel>(platform::SystemLanguageModel::Setup{});
    const platform::ScopedServices scope(services);
    AppSettings::setManualDoc(QStringLiteral("Manual"));
    layout::forEachPlatformFont(GetParam(), [](const layout::PlatformFont& font) {
        layout::forEachTextSize([&font](bool larger) {
            ManualWindow window;
            window.show();
            window.view()
                .findChild<QLineEdit*>(QStringLiteral("question"))
                ->setText(QStringLiteral("eject a backup drive role"));
            window.view().ask();
            ASSERT_TRUE(test::waitUntil([&] { return !window.view().panel().matches.isEmpty(); }));
            test::drain();
            const QList<layout::Finding> found = layout::check(&window);
            EXPECT_TRUE(found.isEmpty())
                << layout::lookName(font, larger) << layout::describe(found).toStdString();
            layout::keepPicture(&window, QStringLiteral("manual-%1-%2%3")
                                             .arg(font.family)
                                             .arg(font.points)
                                             .arg(larger ? QStringLiteral("-larger") : QString()));
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Fonts, ManualWindowFitTest, ::testing::ValuesIn(layout::platformFamilies()),
                         layout::familyName);

} // namespace
