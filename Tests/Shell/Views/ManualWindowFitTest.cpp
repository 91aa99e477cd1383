// The manual window on an editor's screens, offscreen: on each of the usual screen sizes, with
// and without "Larger Text", it fits the screen, and with a question's sections listed nothing
// in it is cut without an ellipsis. Each size runs in a child process with a screen of that size.

#include "App/AppSettings.h"
#include "Manual/Views/ManualView.h"
#include "Platform/Services.h"
#include "Platform/SystemLanguageModel.h"
#include "Shell/Views/ManualWindow.h"
#include "Tests/Harness/EventLoop.h"
#include "Tests/Harness/LayoutCheck.h"

#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace pellimor;
namespace layout = pellimor::test::layout;

namespace {

TEST(ManualWindowFitTest, itFitsEveryScreen) {
    if (!layout::inScreenChild())
        return layout::atScreenSizes(QStringLiteral("ManualWindowFitTest.itFitsEveryScreen"));
    platform::Services services;
    services.languageModel =
        std::make_shared<platform::SystemLanguageModel>(platform::SystemLanguageModel::Setup{});
    const platform::ScopedServices scope(services);
    AppSettings::setManualDoc(QStringLiteral("Manual"));
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "with Larger Text" : "");
        AppSettings::setComfortable(larger);
        ManualWindow window;
        window.show();
        window.view()
            .findChild<QLineEdit*>(QStringLiteral("question"))
            ->setText(QStringLiteral("eject a backup drive role"));
        window.view().ask();
        ASSERT_TRUE(test::waitUntil([&] { return !window.view().panel().matches.isEmpty(); }));
        test::spin(100);
        const QList<layout::Finding> found = layout::check(&window);
        EXPECT_TRUE(found.isEmpty()) << layout::describe(found).toStdString();
        layout::keepPicture(&window, larger ? QStringLiteral("manual-larger") : QStringLiteral("manual"));
    }
    AppSettings::setComfortable(false);
}

} // namespace
