// Opening files, folders and links through the desktop's opener (xdg-open): a machine without
// xdg-utils has none, and a detached start of a missing program fails without a word, so the
// user's chosen action would do nothing and say nothing. Each road names the missing program.

#include "Platform/ProblemReporter.h"
#include "Platform/SystemServices.h"
#include "Tests/Harness/Scopes.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace pellimor;
using platform::SystemFileManagerShell;
using platform::ProblemReporter::Problem;
using test::ScopedEnvironment;

TEST(Opener, AMissingOpenerIsNamedForEveryActionThatNeedsIt) {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("opener-missing"));
    const QString emptyBin = QDir(folder).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(emptyBin));
    const QString clip = QDir(folder).filePath(QStringLiteral("Clip 1.mov"));

    struct Case {
        const char* what;
        QString opener; // the Setup's opener program
        std::function<void(SystemFileManagerShell&)> act;
        QString expected;
    };
    const QList<Case> cases = {
        {"a file, the default opener not on PATH", QStringLiteral("xdg-open"),
         [&](SystemFileManagerShell& shell) { shell.open(clip); },
         QStringLiteral("Couldn't open ") + clip + QStringLiteral(": xdg-open is not installed.")},
        {"a mail link", QStringLiteral("xdg-open"),
         [](SystemFileManagerShell& shell) {
             shell.openUrl(QUrl(QStringLiteral("mailto:support@tovlin.app?subject=Report&body=long%20text")));
         },
         QStringLiteral("Couldn't open a new message to support@tovlin.app: xdg-open is not installed.")},
        {"a web page", QStringLiteral("xdg-open"),
         [](SystemFileManagerShell& shell) {
             shell.openUrl(QUrl(QStringLiteral("https://tovlin.app/help")));
         },
         QStringLiteral("Couldn't open https://tovlin.app/help: xdg-open is not installed.")},
        {"an opener named by its path that is not there",
         QDir(folder).filePath(QStringLiteral("gone/xdg-open")),
         [&](SystemFileManagerShell& shell) { shell.open(folder); },
         QStringLiteral("Couldn't open ") + folder + QStringLiteral(": xdg-open is not installed.")},
    };

    const ScopedEnvironment path("PATH", emptyBin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<Problem> problems;
        const platform::ProblemReporter::Scoped sink([&problems](const Problem& p) { problems.append(p); });
        SystemFileManagerShell::Setup setup;
        setup.openerProgram = c.opener;
        SystemFileManagerShell shell(setup);
        c.act(shell);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_EQ(problems.front().message, c.expected);
        EXPECT_EQ(problems.front().level, platform::ProblemReporter::Level::error);
    }
}

// The reveal falls back on the opener when the file manager cannot show the item; with neither
// there, the fallback's failure is what the user hears of.
TEST(Opener, ARevealWithoutFileManagerOrOpenerNamesTheOpener) {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("opener-reveal"));
    const QString emptyBin = QDir(folder).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(emptyBin));
    const QString library = QDir(folder).filePath(QStringLiteral("Wedding.fcpbundle"));

    const ScopedEnvironment path("PATH", emptyBin);
    QList<Problem> problems;
    const platform::ProblemReporter::Scoped sink([&problems](const Problem& p) { problems.append(p); });
    bool settled = false;
    SystemFileManagerShell::Setup setup;
    setup.busProgram = QStringLiteral("dbus-send"); // not on the emptied PATH either
    setup.settled = [&settled](const QString&, SystemFileManagerShell::RevealOutcome) { settled = true; };
    SystemFileManagerShell shell(setup);
    shell.reveal(library);
    ASSERT_TRUE(test::waitUntil([&settled] { return settled; }));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems.front().message,
              QStringLiteral("Couldn't open ") + folder + QStringLiteral(": xdg-open is not installed."));
}

TEST(Opener, AnInstalledOpenerIsStartedWithTheTargetAndNothingIsSaid) {
    const QString folder = test::TestEnv::freshDir(QStringLiteral("opener-present"));
    const QString bin = QDir(folder).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString log = QDir(folder).filePath(QStringLiteral("opened.txt"));
    {
        QFile script(QDir(bin).filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            ("#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + log + ".part' && mv '" + log + ".part' '" + log + "'\n")
                .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    // The script needs its shell and mv; only the opener's folder comes first.
    const ScopedEnvironment path("PATH", bin + QStringLiteral(":/usr/bin:/bin"));
    QList<Problem> problems;
    const platform::ProblemReporter::Scoped sink([&problems](const Problem& p) { problems.append(p); });
    SystemFileManagerShell shell;
    const QString clip = QDir(folder).filePath(QStringLiteral("Clip 1.mov"));
    shell.open(clip);
    ASSERT_TRUE(test::waitUntil([&log] { return QFile::exists(log); }));
    QFile opened(log);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(opened.readAll()).trimmed(), clip);
    EXPECT_TRUE(problems.isEmpty());
}
