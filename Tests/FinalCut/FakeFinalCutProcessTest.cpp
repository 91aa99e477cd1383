// The system's Final Cut Pro services against the fake program, started as a real process
// from an application folder a test builds: finding, listing, opening and quitting it are the
// system's own; its windows and whether it answers come over its socket, on a scaled clock.

#include "Catalogue/Reader/LibraryReader.h"
#include "FinalCut/AX.h"
#include "FinalCut/FinalCutProcess.h"
#include "Platform/FinalCutApp.h"
#include "Support/WorkPool.h"
#include "Tests/Fakes/FakeFinalCut/FakeFinalCutWire.h"
#include "Tests/Fakes/FakeFinalCut/SocketFinalCut.h"
#include "Tests/Fakes/ScaledClock.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/TestEnv.h"
#include "Tests/Harness/Wait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QThreadPool>
#include <csignal>
#include <gtest/gtest.h>

using namespace pellimor;
using namespace std::chrono_literals;
using fixtures::LibraryBuilder;
using test::SocketFinalCut::request;

namespace {

QString writeLibrary(const QString& folder, const QString& name, const QString& version) {
    LibraryBuilder library(name);
    library.catalogVersion = fixtures::PlistValue(LibraryBuilder::catalogVersionText(version));
    library.stamp = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    return library.write(folder);
}

std::shared_ptr<platform::FinalCutApp> finalCut() {
    return platform::services().finalCut;
}

// What the instance did so far; empty while it cannot be asked.
QStringList log(qint64 pid) {
    // Asks the instance for its log over its socket, allowing up to 30s for the reply. When
    // nothing answers or the reply has no "log" array, the list is empty, and callers polling
    // inside waitUntil read that as not yet.
    const std::optional<QJsonObject> reply = request(pid, {{"op", "log"}}, 30s);
    QStringList lines;
    if (reply) {
        // Each entry is turned into text with toString, so an entry that is not a string becomes
        // an empty line rather than stopping the loop.
        for (const QJsonValue& line : reply->value("log").toArray())
            lines.append(line.toString());
    }
    return lines;
}

// Starts an open through the service and waits until its callback fires. It returns the callback's
// error, where nullopt means success. The nested optional tells "no callback yet" apart from
// "callback reported success".
std::optional<QString> openAndWait(const QString& library) {
    QObject context;
    std::optional<std::optional<QString>> outcome;
    finalCut()->open(library, &context, [&](const std::optional<QString>& error) { outcome = error; });
    EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    // If the wait timed out, the outer optional is still empty, and "no answer" comes back. A
    // caller expecting nullopt then fails instead of reading the silence as a success.
    return outcome.value_or(QStringLiteral("no answer"));
}

// Opens the library in a new instance and waits until it serves its socket; its process id.
qint64 openFirst(const QString& library) {
    // The open must report success before any polling starts.
    EXPECT_EQ(openAndWait(library), std::nullopt);
    qint64 pid = 0;
    // The loop polls until exactly one instance is listed and its log shows this library opened.
    // pid is reset from the first listed entry on every poll, and QList::value gives 0 when none
    // is listed. So a failed wait returns 0, which callers reject with ASSERT_GT.
    EXPECT_TRUE(test::waitUntil([&] {
        const QList<qint64> running = finalCut()->running();
        pid = running.value(0);
        return running.size() == 1 && log(pid).contains(QStringLiteral("open ") + library);
    }));
    return pid;
}

} // namespace

TEST(FakeFinalCutProcess, TheSystemOpensListsAndEndsTheApplicationsOwnProcesses) {
    const QString folder = test::TestEnv::freshDir("fcp-process");
    // Two identical installs, one in a subfolder. Only the first is given to ScopedSocketFinalCut,
    // so the second counts as a separate application.
    const QString app = test::SocketFinalCut::installApp(folder, "11.1", {});
    const QString elsewhere = test::SocketFinalCut::installApp(folder + "/Elsewhere", "11.1", {});
    ASSERT_FALSE(app.isEmpty());
    ASSERT_FALSE(elsewhere.isEmpty());
    const QString first = writeLibrary(folder, "One", "11.1");
    const QString second = writeLibrary(folder, "Two", "11.1");
    test::ScopedSocketFinalCut scope(app);
    // Before any open, the service finds no instance of its application.
    EXPECT_TRUE(finalCut()->running().isEmpty());

    const qint64 pid = openFirst(first);
    ASSERT_GT(pid, 0);

    // A copy of the same program in another folder is another application.
    qint64 copyPid = 0;
    // The copy is started directly, bypassing the service, with the second library as its
    // argument. copyPid receives its process id.
    ASSERT_TRUE(QProcess::startDetached(elsewhere + "/Contents/MacOS/Final Cut Pro", {second}, {}, &copyPid));
    ASSERT_TRUE(test::waitUntil([&] { return log(copyPid).contains("open " + second); }));
    // The copy's process is not listed, even though it runs the same program.
    EXPECT_EQ(finalCut()->running(), QList<qint64>{pid});
    // terminate refuses a process that is not one of its own application's instances.
    EXPECT_FALSE(finalCut()->terminate(copyPid));

    // A second open reaches the running instance over its socket.
    EXPECT_EQ(openAndWait(second), std::nullopt);
    // The already running instance logs the second library, and the list still holds just that one
    // process, so no new instance was started for it.
    ASSERT_TRUE(test::waitUntil([&] { return log(pid).contains("open " + second); }));
    ASSERT_TRUE(test::waitUntil([&] { return finalCut()->running() == QList<qint64>{pid}; }));

    EXPECT_TRUE(finalCut()->terminate(pid));
    ASSERT_TRUE(test::waitUntil([&] { return finalCut()->running().isEmpty(); }));
    // The copy still answers over its socket after the instance was ended. It is killed by hand
    // below, because the service will not end it.
    EXPECT_FALSE(log(copyPid).isEmpty()) << "the copy was left alone";
    ::kill(pid_t(copyPid), SIGKILL);
}

TEST(FakeFinalCutProcess, AForcedQuitEndsOneThatIgnoresQuits) {
    const QString folder = test::TestEnv::freshDir("fcp-force");
    // With ignoreQuit the fake logs "quit ignored" and keeps running when asked to quit.
    const QString app = test::SocketFinalCut::installApp(folder, "11.1", {{"ignoreQuit", true}});
    const QString library = writeLibrary(folder, "One", "11.1");
    test::ScopedSocketFinalCut scope(app);
    const qint64 pid = openFirst(library);
    ASSERT_GT(pid, 0);

    // terminate reports true even though the instance then stays up. Only forceTerminate ends it.
    EXPECT_TRUE(finalCut()->terminate(pid));
    ASSERT_TRUE(test::waitUntil([&] { return log(pid).contains("quit ignored"); }));
    EXPECT_EQ(finalCut()->running(), QList<qint64>{pid});
    EXPECT_TRUE(finalCut()->forceTerminate(pid));
    ASSERT_TRUE(test::waitUntil([&] { return finalCut()->running().isEmpty(); }));
}

TEST(FakeFinalCutProcess, WithoutAnApplicationFolderNothingRunsAndOpenSaysWhy) {
    const QString folder = test::TestEnv::freshDir("fcp-none");
    const QString library = writeLibrary(folder, "One", "11.1");
    // The scope points the service at a folder that does not exist.
    test::ScopedSocketFinalCut scope(folder + "/Missing.app");
    // location() may still find an application installed at the usual place on this machine. The
    // test then skips, since open would succeed there.
    if (finalCut()->location())
        GTEST_SKIP() << "this machine has an application at the usual place";
    EXPECT_TRUE(finalCut()->running().isEmpty());
    const std::optional<QString> error = openAndWait(library);
    ASSERT_TRUE(error);
    // The failure carries a reason, not just an empty message.
    EXPECT_FALSE(error->isEmpty());
}

TEST(FakeFinalCutProcess, ThePromptOverTheSocketUpdatesOrCancels) {
    // The factor is read so that 20 turns a minute into three seconds. Here the fake's 100ms
    // prompt delay and 300ms update pass ten times faster in real time.
    test::ScopedScaledClock clock(10);
    const QString folder = test::TestEnv::freshDir("fcp-prompt");
    const QString app =
        test::SocketFinalCut::installApp(folder, "11.1", {{"promptDelayMs", 100}, {"updateMs", 300}});
    // Both libraries carry the older version, so opening either makes the fake show its update
    // prompt.
    const QString cancelled = writeLibrary(folder, "Cancelled", "10.4.6");
    const QString updated = writeLibrary(folder, "Updated", "10.4.6");
    // Signatures are taken before any prompt, so a change can be detected afterwards.
    const QString cancelledSignature = LibraryReader::signature(cancelled);
    const QString updatedSignature = LibraryReader::signature(updated);
    test::ScopedSocketFinalCut scope(app);

    const qint64 pid = openFirst(cancelled);
    std::optional<AX::UpdateDialog> prompt;
    ASSERT_TRUE(test::waitUntil([&] { return (prompt = AX::findUpdateDialog(pid)).has_value(); }));
    EXPECT_TRUE(prompt->text.contains("“Cancelled”"));
    // press returns 0 when the button was pressed. After Cancel the dialog must vanish.
    EXPECT_EQ(prompt->cancel->press(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !AX::findUpdateDialog(pid); }));

    // The second open goes to the same instance, so the prompt is found through the same pid. The
    // loop waits for the one naming the second library.
    EXPECT_EQ(openAndWait(updated), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] {
        prompt = AX::findUpdateDialog(pid);
        return prompt && prompt->text.contains("“Updated”");
    }));
    EXPECT_EQ(prompt->update->press(), 0);
    ASSERT_TRUE(
        test::waitUntil([&] { return LibraryReader::fcpVersion(updated) == QStringLiteral("11.1"); }));
    EXPECT_NE(LibraryReader::signature(updated), updatedSignature);

    // The update of the second came well after the first was cancelled: the first is as it was.
    EXPECT_EQ(LibraryReader::fcpVersion(cancelled), QStringLiteral("10.4.6"));
    EXPECT_EQ(LibraryReader::signature(cancelled), cancelledSignature);
    // prompt still holds the button from a dialog that no longer exists, so pressing it returns
    // invalidElement instead of 0.
    EXPECT_EQ(prompt->update->press(), test::FakeFinalCutModel::invalidElement) << "the prompt is gone";
}

TEST(FakeFinalCutProcess, AHangingInstanceDoesNotAnswer) {
    // Each pass builds its own folder, clock and scope, and all of them are torn down at the end
    // of the pass, so the second pass starts with nothing running.
    for (const bool hang : {true, false}) {
        SCOPED_TRACE(hang ? "hangs" : "answers");
        test::ScopedScaledClock clock(10);
        const QString folder = test::TestEnv::freshDir("fcp-hang");
        const QString app = test::SocketFinalCut::installApp(folder, "11.1", {{"hang", hang}});
        const QString library = writeLibrary(folder, "One", "11.1");
        test::ScopedSocketFinalCut scope(app);
        ASSERT_GT(openFirst(library), 0);
        QObject context;
        std::optional<bool> answered;
        const std::chrono::nanoseconds asked = clock->monotonic();
        std::chrono::nanoseconds at{};
        // The static check allows 20s. For a hanging instance the callback must report false, and
        // for an answering one true.
        FinalCutProcess::finalCutAnswers(20s, &context, [&](bool yes) {
            answered = yes;
            at = clock->monotonic();
        });
        ASSERT_TRUE(test::waitUntil([&] { return answered.has_value(); }));
        EXPECT_EQ(*answered, !hang);
        if (hang) {
            // Measured on the scaled clock, the negative answer must take at least 25s, so a hang
            // is never reported early.
            EXPECT_GE(at - asked, 25s);
        }
    }
}

TEST(FakeFinalCutProcess, ASocketThatFailsOrTalksNonsenseIsUnreadable) {
    test::ScopedScaledClock clock(10);
    // An id chosen so that no real instance serves its socket name. The test's own server takes
    // the name instead.
    const qint64 pid = 999999999;
    const QStringList replies{
        QStringLiteral("close"),
        QStringLiteral("{\"windows\": [{\"role\": \"AXWindow\", \"chil"), // closes mid-reply
        QStringLiteral("garbage\n"),
        QStringLiteral("[1, 2]\n"),
        QStringLiteral("{\"windows\": 7, \"name\": 3}\n"),
    };
    // Each reply covers one failure: closing without writing, a reply cut off mid-object, text
    // that is not JSON, a JSON array, and an object with wrong field types. Every one must make
    // windows() return nothing.
    for (const QString& reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        QLocalServer server;
        // A leftover socket under this name would make listen fail, so it is cleared first.
        QLocalServer::removeServer(test::FakeFinalCutWire::serverName(pid));
        ASSERT_TRUE(server.listen(test::FakeFinalCutWire::serverName(pid)));
        // The reply is captured by value in the inner handler, so it stays with the socket that
        // handles it.
        QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
            QLocalSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, reply] {
                socket->readAll();
                if (reply != QLatin1String("close"))
                    socket->write(reply.toUtf8());
                socket->flush();
                socket->disconnectFromServer();
            });
        });
        // The requests block their thread, so the server answers from this one meanwhile.
        std::optional<std::optional<QList<platform::AccessibilityElementPtr>>> windows;
        // windows() is run on a pool thread while waitUntil keeps this thread serving. The outer
        // optional records that the call returned, and the inner one holds its result.
        workPool()->start([&] { windows = test::SocketFinalCut::accessibility()->windows(pid); });
        ASSERT_TRUE(test::waitUntil([&] { return windows.has_value(); }));
        EXPECT_FALSE(windows->has_value());
    }
    // Nobody there at all.
    EXPECT_FALSE(test::SocketFinalCut::accessibility()->windows(pid).has_value());
}

namespace {

// The lines of the fake program's start log: one per start.
QStringList launches(const QString& launchLog) {
    QFile file(launchLog);
    // A missing or unreadable launch log counts as no launches.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// A library for a Final Cut Pro that runs goes to it; only when none runs is one started, and
// two opens in a row start one between them.
TEST(FakeFinalCutProcess, ARunningInstanceIsHandedTheLibraryAndNoOtherStarts) {
    const QString folder = test::TestEnv::freshDir("fcp-handover");
    const QString launchLog = folder + "/launches.txt";
    // The fake appends one line to launchLog each time it starts.
    const QString app = test::SocketFinalCut::installApp(folder, "11.1", {{"launchLog", launchLog}});
    ASSERT_FALSE(app.isEmpty());
    const QString first = writeLibrary(folder, "One", "11.1");
    const QString second = writeLibrary(folder, "Two", "11.1");
    const QString third = writeLibrary(folder, "Three", "11.1");
    test::ScopedSocketFinalCut scope(app);

    const qint64 pid = openFirst(first);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(openAndWait(second), std::nullopt);
    // The library must already be in the instance's log when the open reports success, with no
    // waiting.
    EXPECT_TRUE(log(pid).contains("open " + second)) << "taken by the time the open succeeded";
    // Still one launch: the second open was handed to the running instance instead of starting
    // another.
    EXPECT_EQ(launches(launchLog).size(), 1) << launches(launchLog).join(" | ").toStdString();
    EXPECT_EQ(finalCut()->running(), QList<qint64>{pid});

    EXPECT_TRUE(finalCut()->forceTerminate(pid));
    ASSERT_TRUE(test::waitUntil([&] { return finalCut()->running().isEmpty(); }));
    QObject context;
    int succeeded = 0;
    // Both opens are issued back to back with none running, before either completes. Exactly one
    // new launch must follow, and the single instance must hold both libraries.
    for (const QString& library : {second, third}) {
        finalCut()->open(library, &context, [&](const std::optional<QString>& error) {
            EXPECT_EQ(error, std::nullopt);
            ++succeeded;
        });
    }
    ASSERT_TRUE(test::waitUntil([&] { return succeeded == 2; }));
    EXPECT_EQ(launches(launchLog).size(), 2) << launches(launchLog).join(" | ").toStdString();
    const QList<qint64> running = finalCut()->running();
    ASSERT_EQ(running.size(), 1);
    EXPECT_TRUE(log(running.at(0)).contains("open " + second));
    EXPECT_TRUE(log(running.at(0)).contains("open " + third));
}

// "Opened" is said only once an instance took the library: its refusal, or its silence, is a
// failure with the reason.
TEST(FakeFinalCutProcess, AnOpenSucceedsOnlyWhenTheApplicationTookTheLibrary) {
    // openAnswer sets how the fake responds to an open: "error:" followed by a reason refuses with
    // that reason, and "never" leaves the open unanswered. Each case expects the service's exact
    // error text.
    const struct {
        const char* openAnswer;
        QString error;
    } cases[] = {
        {"error:The library is locked by another user.", "The library is locked by another user."},
        {"never", "Final Cut Pro started but didn’t take the library."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openAnswer);
        // The hand-over's minute passes in three seconds; the program starts in real time.
        test::ScopedScaledClock clock(20);
        const QString folder = test::TestEnv::freshDir("fcp-refuses");
        const QString app = test::SocketFinalCut::installApp(folder, "11.1", {{"openAnswer", c.openAnswer}});
        const QString library = writeLibrary(folder, "One", "11.1");
        test::ScopedSocketFinalCut scope(app);
        EXPECT_EQ(openAndWait(library), c.error);
    }
}

// Another program that took an instance's socket name is not that instance: it is handed no
// library and its word is not taken for the instance's.
TEST(FakeFinalCutProcess, AnImpostorOnTheSocketIsNeitherHandedNorBelieved) {
    const QString folder = test::TestEnv::freshDir("fcp-impostor");
    const QString app = test::SocketFinalCut::installApp(folder, "11.1", {});
    const QString first = writeLibrary(folder, "One", "11.1");
    const QString second = writeLibrary(folder, "Two", "11.1");
    test::ScopedSocketFinalCut scope(app);
    const qint64 pid = openFirst(first);
    ASSERT_GT(pid, 0);

    // Once the real instance is up, its socket name is taken over by a local server. That server
    // answers anything with a reply claiming success and the application's name.
    QLocalServer impostor;
    const QString name = test::FakeFinalCutWire::serverName(pid);
    // The real instance's name is removed so the impostor's listen succeeds. The real process
    // keeps running, as the last check confirms.
    QLocalServer::removeServer(name);
    ASSERT_TRUE(impostor.listen(name));
    QByteArray heard;
    QObject::connect(&impostor, &QLocalServer::newConnection, &impostor, [&] {
        QLocalSocket* socket = impostor.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, &heard] {
            heard += socket->readAll();
            socket->write("{\"ok\": true, \"name\": \"Final Cut Pro\"}\n");
        });
    });

    // The open must fail with the message for a running instance that did not take the library.
    const std::optional<QString> error = openAndWait(second);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error,
              QStringLiteral("Final Cut Pro is open but didn’t take the library. Quit it, then try again."));
    QObject context;
    std::optional<bool> answered;
    // The liveness check for the same pid must also report false rather than trust the impostor's
    // reply.
    finalCut()->answers(pid, 20s, &context, [&](bool yes) { answered = yes; });
    ASSERT_TRUE(test::waitUntil([&] { return answered.has_value(); }));
    EXPECT_FALSE(*answered);
    // heard stays empty only if nothing at all was written to the impostor, neither the library
    // nor any query.
    EXPECT_TRUE(heard.isEmpty()) << heard.toStdString();
    EXPECT_EQ(finalCut()->running(), QList<qint64>{pid}) << "no second copy either";
}
