// The window's side of one process per catalogue, offscreen: a later start's request waits for
// the answer to a question the window has open and is carried out after it, and a catalogue
// locked on another computer is opened here only when the user says so.

#include "Shell/SingleInstance.h"
#include "Shell/Views/MainWindow.h"
#include "Shell/Views/OneInstance.h"
#include "Tests/Harness/Wait.h"
#include "Tests/Shell/MainWindow/MainWindowTestSupport.h"
#include "Widgets/DialogPrompts.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace pellimor;
using SingleInstance::Request;
using SingleInstance::Server;
using test::MainWindowHarness;
using test::ScriptedPrompts;
using test::TestEnv;

// The fault this guards: a scan handed over by a later start closed an open "Refresh the
// scan?" unanswered and ran at once.
TEST(HandOverTest, aHandOverWaitsForTheAnswerToAnOpenQuestion) {
    struct Case {
        const char* answer;
        QByteArray reply;   // what the later start is answered once the question is
        bool handedScanned; // the handed folder is scanned and watched
    };
    const Case cases[] = {
        {"Not now", "scan-started", true},
        // The refresh asked for in the window runs, and the handed scan is refused out loud.
        {"Refresh", "busy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        MainWindowHarness window(QStringLiteral("hand-over"));
        const QString watched = TestEnv::freshDir(QStringLiteral("hand-over-watched"));
        test::writeLibrary(watched, QStringLiteral("On Disk"));
        const QString jobs = TestEnv::freshDir(QStringLiteral("hand-over-jobs"));
        test::writeLibrary(jobs, QStringLiteral("Corporate"));
        window.create();
        window.catalog().seed({.roots = QList<ScanRoot>{ScanRoot{watched, std::nullopt}}});
        window.catalog().seed({.libraries = QList<LibraryInfo>{test::libraryRecord(
                                   QDir(watched).filePath("Old.fcpbundle"), "Macintosh HD")}});
        // The window's real dialogs: what a hand-over might close is the question itself.
        window.content().setPrompts(std::make_shared<DialogPrompts>(&window.app->mainWindow()));

        const QString socket =
            QDir(TestEnv::freshDir(QStringLiteral("hand-over-run"))).filePath(QStringLiteral("socket"));
        Server server([&window](const Request& request, const Server::Answer& answer) {
            OneInstance::serve(*window.app, request, answer);
        });
        ASSERT_TRUE(server.listen(socket).ok());
        QLocalSocket later;
        QByteArray replies;
        const auto heard = [&](const QByteArray& line) {
            return test::waitUntil([&] {
                replies += later.readAll();
                return replies.contains(QByteArray(line + '\n'));
            });
        };

        bool asked = false;
        QTimer whileOpen;
        whileOpen.setInterval(10);
        QObject::connect(&whileOpen, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            whileOpen.stop();
            asked = true;
            EXPECT_EQ(box->text(), QStringLiteral("Refresh the scan?"));
            later.connectToServer(socket);
            later.write(
                Request{{QStringLiteral("tovlin"), QStringLiteral("--scan"), jobs}, QStringLiteral("/")}
                    .encoded() +
                '\n');
            // Put aside, and the later start told why.
            EXPECT_TRUE(heard("waiting-for-answer")) << replies.toStdString();
            EXPECT_TRUE(box->isVisible());
            EXPECT_FALSE(window.catalog().isScanning());
            auto* button = box->findChild<QPushButton*>(QString::fromLatin1(c.answer));
            ASSERT_NE(button, nullptr);
            button->click();
        });
        whileOpen.start();
        window.show();
        ASSERT_TRUE(asked);

        EXPECT_TRUE(heard(c.reply)) << replies.toStdString();
        ASSERT_TRUE(window.scanned());
        bool jobsWatched = false;
        for (const ScanRoot& root : window.catalog().roots())
            jobsWatched = jobsWatched || root.path == jobs;
        EXPECT_EQ(jobsWatched, c.handedScanned);
    }
}

TEST(HandOverTest, aCatalogueLockedOnAnotherComputerIsOpenedHereOnlyWhenTheUserSaysSo) {
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    SingleInstance::Claim claim;
    claim.kind = SingleInstance::Claim::Kind::foreign;
    claim.holderPid = 4242;
    claim.holderHost = QStringLiteral("old-laptop");
    claim.lockedAt = now.addSecs(-(30 * 86400 + 3600));

    struct Case {
        std::optional<QString> answer;
        bool opens;
    };
    const Case cases[] = {
        {QStringLiteral("Open Here Anyway"), true},
        {QStringLiteral("Quit"), false},
        {std::nullopt, false}, // dismissed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("(dismissed)")).toStdString());
        ScriptedPrompts prompts;
        prompts.answers = {c.answer};
        EXPECT_EQ(OneInstance::openHereAnyway(prompts, QStringLiteral("/home/ed/Data"), claim, now), c.opens);
        ASSERT_EQ(prompts.questions.size(), 1);
        const ScriptedPrompts::Question& question = prompts.questions.first();
        EXPECT_EQ(question.title, QStringLiteral("Open the catalogue here anyway?"));
        for (const char* named : {"“old-laptop”", "30 days ago", "“/home/ed/Data/catalog.lock”"})
            EXPECT_TRUE(question.message.contains(QString::fromUtf8(named)))
                << question.message.toStdString();
        // Opening it here removes another computer's lock: never what Return gives.
        EXPECT_EQ(ScriptedPrompts::titles(question),
                  (QStringList{"Open Here Anyway (destructive)", "Quit (cancel)"}));
        EXPECT_EQ(question.style, Prompts::Style::warning);
    }
}
