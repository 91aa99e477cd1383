// Revealing a file: the file manager is a stand-in on a private bus of the test's own
// (fake-file-manager1, built with the tests), asked through Qt D-Bus as the program asks the
// desktop's, so every answer it can give (shown, an error, none at all, one after the call's
// time-out, no file manager, no bus) runs here; the fallback's opening is recorded through the
// opener seam instead of reaching a desktop.

#include "Platform/SystemServices.h"
#include "Tests/Fakes/RecordingOpener.h"
#include "Tests/Harness/PrivateBus.h"
#include "Tests/Harness/TempFiles.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

using namespace pellimor;
using platform::SystemFileManagerShell;
using Outcome = SystemFileManagerShell::RevealOutcome;

namespace {

const char* name(Outcome outcome) {
    return outcome == Outcome::shown ? "shown" : "fell back";
}

class FileManagerShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = test::PrivateBus::unavailable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        bus = std::make_unique<test::PrivateBus>();
        ASSERT_FALSE(bus->address().isEmpty())
            << "dbus-daemon gave no address: " << bus->errors().toStdString();
    }

    // The stand-in file manager on the private bus, answering by these rules ("TEXT|MODE").
    void serve(const QStringList& answers) {
        QStringList arguments{QStringLiteral("--log"), log};
        for (const QString& answer : answers)
            arguments << QStringLiteral("--answer") << answer;
        fileManager = std::make_unique<test::ChildProcess>(QStringLiteral(TOVLIN_FAKE_FILE_MANAGER),
                                                           arguments, bus->environment());
        ASSERT_EQ(fileManager->firstLine(), QStringLiteral("ready")) << fileManager->errors().toStdString();
    }

    // Lets the file manager answer every call it holds, and returns once it has.
    void release() {
        QDBusConnection connection =
            QDBusConnection::connectToBus(bus->address(), QStringLiteral("release ") + bus->address());
        const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("app.tovlin.test.FileManager1"), QStringLiteral("Release")));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    SystemFileManagerShell::Setup setup(std::chrono::milliseconds timeout = std::chrono::minutes(10)) {
        SystemFileManagerShell::Setup setup;
        setup.busAddress = bus->address();
        setup.answerTimeout = timeout;
        setup.settled = [this](const QString& revealed, Outcome outcome) {
            settled.append({revealed, outcome});
        };
        return setup;
    }

    const QString folder = test::TestEnv::freshDir(QStringLiteral("reveal"));
    const QString log = QDir(folder).filePath(QStringLiteral("calls.txt"));
    std::unique_ptr<test::PrivateBus> bus;
    std::unique_ptr<test::ChildProcess> fileManager;
    test::RecordingOpener desktop;
    std::shared_ptr<QList<std::pair<QString, Outcome>>> m_heard =
        std::make_shared<QList<std::pair<QString, Outcome>>>();
    QList<std::pair<QString, Outcome>>& settled = *m_heard;
};

TEST_F(FileManagerShellTest, eachRevealHasExactlyOneOutcomeDecidedAfterItReturns) {
    serve({QStringLiteral("Refused|fail"), QStringLiteral("Silent|hold")});
    constexpr std::chrono::milliseconds kSoon{50};
    struct Case {
        const char* what;
        QString folder; // of the item revealed
        QString busAddress;
        std::chrono::milliseconds timeout;
        Outcome expected;
    };
    // Spaces and names beyond ASCII travel as an encoded file URL.
    const QList<Case> cases = {
        {"the file manager shows it", QStringLiteral("Hochzeit Ålesund"), bus->address(),
         std::chrono::minutes(10), Outcome::shown},
        {"the file manager answers with an error", QStringLiteral("Refused"), bus->address(),
         std::chrono::minutes(10), Outcome::fellBack},
        {"no answer before the call's time-out", QStringLiteral("Silent"), bus->address(), kSoon,
         Outcome::fellBack},
        {"no bus to ask on", QStringLiteral("No Bus"),
         QStringLiteral("unix:path=") + QDir(folder).filePath(QStringLiteral("no-such-bus")),
         std::chrono::minutes(10), Outcome::fellBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settled.clear();
        desktop.opened.clear();
        const QString shownFolder = QDir(folder).filePath(c.folder);
        const QString path = QDir(shownFolder).filePath(QStringLiteral("Sjöberg – Trailer.fcpbundle"));
        {
            SystemFileManagerShell::Setup s = setup(c.timeout);
            s.busAddress = c.busAddress;
            // The shell goes before the call ends: the request carries on without it.
            SystemFileManagerShell shell(s);
            shell.reveal(path);
        }
        // Nothing is decided while reveal() runs: it returned before any answer.
        EXPECT_TRUE(settled.isEmpty());
        EXPECT_TRUE(desktop.opened.isEmpty());

        ASSERT_TRUE(test::waitUntil([&] { return !settled.isEmpty(); }, "the reveal's outcome"));
        ASSERT_EQ(settled.size(), 1);
        EXPECT_EQ(settled.front().first, path);
        EXPECT_STREQ(name(settled.front().second), name(c.expected));
        if (c.expected == Outcome::fellBack)
            EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(shownFolder)});
        else
            EXPECT_TRUE(desktop.opened.isEmpty());
    }

    // The held call is answered "shown" after all, and a call made after that is answered
    // after it: once that one is decided, the late answer has come and gone without a word.
    settled.clear();
    desktop.opened.clear();
    release();
    SystemFileManagerShell shell(setup());
    const QString after = QDir(folder).filePath(QStringLiteral("After/Trailer.fcpbundle"));
    shell.reveal(after);
    ASSERT_TRUE(test::waitUntil([&] { return !settled.isEmpty(); }));
    test::runQueued();
    EXPECT_EQ(settled, (QList<std::pair<QString, Outcome>>{{after, Outcome::shown}}));
    EXPECT_TRUE(desktop.opened.isEmpty());

    // Each call names the item as an encoded file URL that reads back as its path, and no
    // start-up notification.
    const auto call = [this](const QString& itemFolder) -> QString {
        const QString path =
            QDir(QDir(folder).filePath(itemFolder)).filePath(QStringLiteral("Sjöberg – Trailer.fcpbundle"));
        return QStringLiteral("ShowItems ") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
               QStringLiteral(" startup=");
    };
    const QStringList calls = test::lines(log);
    EXPECT_EQ(calls, (QStringList{call(QStringLiteral("Hochzeit Ålesund")), call(QStringLiteral("Refused")),
                                  call(QStringLiteral("Silent")),
                                  QStringLiteral("ShowItems ") +
                                      QUrl::fromLocalFile(after).toString(QUrl::FullyEncoded) +
                                      QStringLiteral(" startup=")}));
    ASSERT_FALSE(calls.isEmpty());
    const QString uri = calls.front().section(u' ', 1, 1);
    EXPECT_TRUE(uri.contains(QStringLiteral("Hochzeit%20%C3%85lesund"))) << uri.toStdString();
    EXPECT_EQ(QUrl(uri).toLocalFile(), QDir(QDir(folder).filePath(QStringLiteral("Hochzeit Ålesund")))
                                           .filePath(QStringLiteral("Sjöberg – Trailer.fcpbundle")));
}

TEST_F(FileManagerShellTest, aBusWithoutAFileManagerOpensTheEnclosingFolder) {
    SystemFileManagerShell shell(setup());
    shell.reveal(QStringLiteral("/Movies/Wedding Day/Trailer.fcpbundle"));
    ASSERT_TRUE(test::waitUntil([&] { return !settled.isEmpty(); }));
    EXPECT_EQ(settled, (QList<std::pair<QString, Outcome>>{
                           {QStringLiteral("/Movies/Wedding Day/Trailer.fcpbundle"), Outcome::fellBack}}));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/Movies/Wedding Day"))});
}

// Requests in flight together are decided apart, though one shell made them.
TEST_F(FileManagerShellTest, requestsInFlightTogetherAreDecidedApart) {
    serve({QStringLiteral("One|hold"), QStringLiteral("Two|fail")});
    SystemFileManagerShell shell(setup());
    // The call for "One" is shown, but only once the call for "Two" has failed.
    shell.reveal(QStringLiteral("/Movies/A/One.fcpbundle"));
    shell.reveal(QStringLiteral("/Movies/B/Two.fcpbundle"));
    ASSERT_TRUE(test::waitUntil([&] { return !settled.isEmpty(); }, "the first outcome"));
    EXPECT_EQ(settled, (QList<std::pair<QString, Outcome>>{{"/Movies/B/Two.fcpbundle", Outcome::fellBack}}));
    release();
    ASSERT_TRUE(test::waitUntil([&] { return settled.size() == 2; }, "both outcomes"));
    EXPECT_EQ(settled, (QList<std::pair<QString, Outcome>>{{"/Movies/B/Two.fcpbundle", Outcome::fellBack},
                                                           {"/Movies/A/One.fcpbundle", Outcome::shown}}));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/Movies/B"))});
}

} // namespace
