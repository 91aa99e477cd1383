// Opening files, folders and links goes to the desktop's opener, which only the windowed
// program has: a run without one, or a desktop with no program for the item, would leave the
// user's chosen action doing nothing and saying nothing, so each road says why it could not.

#include "Platform/Opener.h"

#include "Platform/ProblemReporter.h"
#include "Platform/SystemServices.h"
#include "Tests/Fakes/RecordingOpener.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace pellimor;
using platform::SystemFileManagerShell;
using platform::ProblemReporter::Problem;

namespace {

const QString kClip = QStringLiteral("/Movies/Wedding Day/Sjöberg – Clip 1.mov");
const QUrl kMail(QStringLiteral("mailto:support@tovlin.app?subject=A%20%26%20B&body=%28long%20text%29"));
const QUrl kPage(QStringLiteral("https://tovlin.app/help"));

struct Action {
    const char* what;
    std::function<void(SystemFileManagerShell&)> act;
    QUrl handed;   // what the opener is given
    QString named; // how the message names it
};

QList<Action> actions() {
    return {
        {"a file", [](SystemFileManagerShell& shell) { shell.open(kClip); }, QUrl::fromLocalFile(kClip),
         kClip},
        {"a mail link", [](SystemFileManagerShell& shell) { shell.openUrl(kMail); }, kMail,
         QStringLiteral("a new message to support@tovlin.app")},
        {"a web page", [](SystemFileManagerShell& shell) { shell.openUrl(kPage); }, kPage,
         QStringLiteral("https://tovlin.app/help")},
    };
}

} // namespace

TEST(Opener, eachActionTellsWhyTheDesktopCouldNotOpenIt) {
    struct Desktop {
        const char* what;
        std::optional<bool> opens; // none: no opener installed
        QString why;
    };
    const Desktop desktops[] = {
        {"no window, so no desktop", std::nullopt, QStringLiteral("no desktop is connected to open it.")},
        {"a desktop with no program for it", false, QStringLiteral("the desktop has no program to open it.")},
    };
    for (const Desktop& desktop : desktops) {
        for (const Action& action : actions()) {
            SCOPED_TRACE(std::string(desktop.what) + ", " + action.what);
            QList<Problem> problems;
            const platform::ProblemReporter::Scoped sink(
                [&problems](const Problem& p) { problems.append(p); });
            const platform::Opener::Scoped none{platform::Opener::Open()};
            std::optional<test::RecordingOpener> opener;
            if (desktop.opens)
                opener.emplace(*desktop.opens);
            SystemFileManagerShell shell;
            action.act(shell);
            ASSERT_EQ(problems.size(), 1);
            EXPECT_EQ(problems.front().message,
                      QStringLiteral("Couldn't open ") + action.named + QStringLiteral(": ") + desktop.why);
            EXPECT_EQ(problems.front().level, platform::ProblemReporter::Level::error);
            if (opener) {
                EXPECT_EQ(opener->opened, QList<QUrl>{action.handed});
            }
        }
    }
}

// Handed whole: a path with spaces and names beyond ASCII as its file URL, a link with its
// encoded parts as they were.
TEST(Opener, theDesktopIsHandedTheItemWholeAndNothingIsSaid) {
    QList<Problem> problems;
    const platform::ProblemReporter::Scoped sink([&problems](const Problem& p) { problems.append(p); });
    test::RecordingOpener desktop;
    SystemFileManagerShell shell;
    QList<QUrl> expected;
    for (const Action& action : actions()) {
        action.act(shell);
        expected.append(action.handed);
    }
    EXPECT_EQ(desktop.opened, expected);
    ASSERT_EQ(desktop.opened.size(), 3);
    EXPECT_EQ(desktop.opened.at(0).toLocalFile(), kClip);
    EXPECT_EQ(desktop.opened.at(1).toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:support@tovlin.app?subject=A%20%26%20B&body=%28long%20text%29"));
    EXPECT_TRUE(problems.isEmpty());
}

// The reveal falls back on the opener when the file manager cannot show the item; with
// neither there, the fallback's failure is what the user hears of.
TEST(Opener, aRevealWithoutFileManagerOrDesktopNamesTheFolder) {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("opener-reveal"));
    QList<Problem> problems;
    const platform::ProblemReporter::Scoped sink([&problems](const Problem& p) { problems.append(p); });
    const platform::Opener::Scoped none{platform::Opener::Open()};
    bool settled = false;
    SystemFileManagerShell::Setup setup;
    setup.busAddress = QStringLiteral("unix:path=") + QDir(folder).filePath(QStringLiteral("no-such-bus"));
    setup.settled = [&settled](const QString&, SystemFileManagerShell::RevealOutcome) { settled = true; };
    SystemFileManagerShell shell(setup);
    shell.reveal(QDir(folder).filePath(QStringLiteral("Wedding.fcpbundle")));
    ASSERT_TRUE(test::waitUntil([&settled] { return settled; }));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems.front().message, QStringLiteral("Couldn't open ") + folder +
                                            QStringLiteral(": no desktop is connected to open it."));
}
