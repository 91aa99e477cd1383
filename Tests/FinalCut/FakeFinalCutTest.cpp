// The in-process fake Final Cut Pro that the process checks and the prompt search are tested
// against: it must behave as the application does where the program relies on it, or those
// tests prove nothing.

#include "Tests/Fakes/FakeFinalCut/FakeFinalCut.h"

#include "Catalogue/Reader/LibraryReader.h"
#include "FinalCut/AX.h"
#include "Tests/Fakes/FakeFinalCut/ScriptFromJson.h"
#include "Tests/Fakes/VirtualClock.h"
#include "Tests/Fixtures/LibraryBuilder.h"
#include "Tests/Harness/TestEnv.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace pellimor;
using namespace std::chrono_literals;
using fixtures::LibraryBuilder;
using test::FakeFinalCutScript;

namespace {

QString writeLibrary(const QString& name, const QString& version) {
    LibraryBuilder library(name);
    library.catalogVersion = fixtures::PlistValue(LibraryBuilder::catalogVersionText(version));
    library.stamp = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    return library.write(test::TestEnv::freshDir("fake-finalcut"));
}

} // namespace

TEST(FakeFinalCut, AnOlderLibraryGetsThePromptAndUpdateWritesTheNewVersion) {
    test::ScopedVirtualClock clock;
    test::FakeFinalCut finalCut;
    const QString library = writeLibrary("Trip", "10.4.6");
    const QString signature = LibraryReader::signature(library);
    QObject context;
    std::optional<std::optional<QString>> opened;
    // The callback gets no text when the open worked and an error text when it failed; the outer
    // optional stays empty until the callback has run, so "not answered yet" differs from
    // "answered without an error".
    platform::services().finalCut->open(library, &context,
                                        [&](const std::optional<QString>& e) { opened = e; });
    // runUntil drives the virtual clock until the predicate holds or a second has passed on it,
    // and it stops the moment the answer arrives, so the prompt delay below is counted from that
    // instant.
    ASSERT_TRUE(clock->runUntil([&] { return opened.has_value(); }, 1s));
    EXPECT_EQ(*opened, std::nullopt);
    // Exactly one instance must be up for the open to have gone to a single Final Cut Pro.
    const QList<qint64> running = platform::services().finalCut->running();
    ASSERT_EQ(running.size(), 1);

    // 499 ms and then 1 ms pins the prompt to exactly 500 ms after the open answered: absent one
    // millisecond before, present at that millisecond.
    clock->advance(499ms);
    EXPECT_FALSE(AX::findUpdateDialog(running.first())) << "not before its delay";
    clock->advance(1ms);
    const std::optional<AX::UpdateDialog> prompt = AX::findUpdateDialog(running.first());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->text,
              "The library “Trip” must be updated before it can be opened in this version of Final Cut Pro.");

    // A press answers 0 when it worked.
    EXPECT_EQ(prompt->update->press(), 0);
    EXPECT_FALSE(AX::findUpdateDialog(running.first())) << "the prompt closed";
    // The element pressed a moment ago now answers the model's invalidElement code, as a closed
    // dialog's button would.
    EXPECT_EQ(prompt->update->press(), test::FakeFinalCutModel::invalidElement) << "its button is gone";
    // The new version lands 2000 ms after the press: still 10.4.6 at 1999 ms, and 11.1, the fake's
    // own version when no script sets one, at 2000 ms.
    clock->advance(1999ms);
    EXPECT_EQ(LibraryReader::fcpVersion(library), QStringLiteral("10.4.6"));
    clock->advance(1ms);
    EXPECT_EQ(LibraryReader::fcpVersion(library), QStringLiteral("11.1"));
    // Rewriting the version changes the library's signature, which is how a change is noticed.
    EXPECT_NE(LibraryReader::signature(library), signature);
}

TEST(FakeFinalCut, FollowsItsScript) {
    struct Case {
        const char* name;
        QJsonObject script;
        QString libraryVersion;
        bool press;          // press "Cancel" (false) or "Update" (true) on the prompt
        bool prompt;         // the search finds the prompt
        QString textHas;     // in the prompt's text
        int pressCode;       // what the press answers
        QString versionThen; // the library's version 10 s after the press
        bool touched;        // its signature changed by then
        // Whether the instance is still up 10 s after the press.
        bool runningThen;
    };
    // Cases worth noting: 11.1.2 against the default 11.1 is current, so no prompt appears.
    // extraDepth 4 puts the buttons at depth 6, where they are still found, and 5 puts them at 7,
    // where they are not. 400 filler elements hide the prompt from the search. "touches without
    // updating" changes the signature but not the version. "quits during the update" leaves
    // nothing running. A prompt with its own text is not found at all.
    const Case cases[] = {
        {"Cancel changes nothing", {}, "10.4.6", false, true, "“Trip”", 0, "10.4.6", false, true},
        {"a current library gets no prompt", {}, "11.1.2", true, false, {}, 0, "11.1.2", false, true},
        {"a newer minor version", {{"version", "11.2"}}, "11.1", true, true, {}, 0, "11.2", true, true},
        {"another library named",
         {{"promptName", "Other"}},
         "10.4.6",
         false,
         true,
         "“Other”",
         0,
         "10.4.6",
         false,
         true},
        {"a text of its own",
         {{"promptText", "Upgrade it?"}},
         "10.4.6",
         false,
         false,
         {},
         0,
         "10.4.6",
         false,
         true},
        {"no Update button", {{"omit", "Update"}}, "10.4.6", false, false, {}, 0, "10.4.6", false, true},
        {"presses fail", {{"pressError", -25204}}, "10.4.6", true, true, {}, -25204, "10.4.6", false, true},
        {"buttons at depth 6", {{"extraDepth", 4}}, "10.4.6", true, true, {}, 0, "11.1", true, true},
        {"buttons at depth 7", {{"extraDepth", 5}}, "10.4.6", true, false, {}, 0, "10.4.6", false, true},
        {"past 400 elements", {{"filler", 400}}, "10.4.6", true, false, {}, 0, "10.4.6", false, true},
        {"never updates", {{"neverUpdate", true}}, "10.4.6", true, true, {}, 0, "10.4.6", false, true},
        {"touches without updating",
         {{"neverUpdate", true}, {"touchEveryMs", 1000}, {"touchForMs", 3000}},
         "10.4.6",
         true,
         true,
         {},
         0,
         "10.4.6",
         true,
         true},
        {"quits during the update",
         {{"quitDuringUpdate", true}},
         "10.4.6",
         true,
         true,
         {},
         0,
         "10.4.6",
         false,
         false},
    };
    // Each case gets its own clock and fake, so one script's timers and instances cannot reach the
    // next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedVirtualClock clock;
        test::FakeFinalCut finalCut(test::scriptFromJson(c.script));
        const QString library = writeLibrary("Trip", c.libraryVersion);
        const QString signature = LibraryReader::signature(library);
        QObject context;
        // The answer is not looked at here; the case checks only what the prompt and the files do.
        platform::services().finalCut->open(library, &context, [](const std::optional<QString>&) {});
        // One second is past the prompt's 500 ms delay.
        clock->advance(1s);
        const qint64 pid = finalCut.instances().value(0);
        const std::optional<AX::UpdateDialog> prompt = AX::findUpdateDialog(pid);
        // A mismatch here is an ASSERT inside the loop, so it ends the whole test and not only
        // this case.
        ASSERT_EQ(prompt.has_value(), c.prompt);
        if (prompt) {
            EXPECT_TRUE(prompt->text.contains(c.textHas));
            // The press goes to Update or to Cancel as the case says, and its answer must be the
            // scripted code.
            EXPECT_EQ((c.press ? prompt->update : prompt->cancel)->press(), c.pressCode);
        }
        // Ten seconds takes in the 2 s the default update needs, so versionThen and touched
        // reflect the state once the update is over, or show that none came.
        clock->advance(10s);
        EXPECT_EQ(LibraryReader::fcpVersion(library), c.versionThen);
        // "touched" is read from the signature alone, so a touch that leaves the version alone
        // still counts.
        EXPECT_EQ(LibraryReader::signature(library) != signature, c.touched);
        EXPECT_EQ(finalCut.instance(pid)->running(), c.runningThen);
    }
}

// The dialog that stays up after the update makes a normal quit request go unheeded, while a
// forced quit still ends the process at once.
TEST(FakeFinalCut, AfterAnUpdateItsDialogHoldsNormalQuitsButNotAForcedOne) {
    test::ScopedVirtualClock clock;
    // pressError 0 scripts presses that answer 0, so the Update press below succeeds.
    test::FakeFinalCut finalCut(test::scriptFromJson({{"dialogAfterUpdate", true}, {"pressError", 0}}));
    const QString library = writeLibrary("Trip", "10.4.6");
    QObject context;
    platform::services().finalCut->open(library, &context, [](const std::optional<QString>&) {});
    clock->advance(1s);
    const qint64 pid = finalCut.instances().value(0);
    const std::optional<AX::UpdateDialog> prompt = AX::findUpdateDialog(pid);
    ASSERT_TRUE(prompt);
    prompt->update->press();
    // Three seconds take in the 2 s update, after which the scripted dialog is up.
    clock->advance(3s);
    ASSERT_EQ(finalCut.instance(pid)->windows().size(), 1) << "the dialog after the update";
    // terminate answers true because the request reached a running process, even though the
    // process will not act on it.
    EXPECT_TRUE(finalCut.app()->terminate(pid));
    clock->advance(3s);
    EXPECT_TRUE(finalCut.instance(pid)->running());
    EXPECT_TRUE(finalCut.instance(pid)->log().contains("quit ignored"));
    // The forced quit ends the instance at once, with no clock advance between.
    EXPECT_TRUE(finalCut.app()->forceTerminate(pid));
    EXPECT_FALSE(finalCut.instance(pid)->running());
    EXPECT_FALSE(finalCut.app()->terminate(pid)) << "gone: nothing to ask";
    // Asked about a process that has gone, the accessibility service answers with no window list
    // at all, not an empty one.
    EXPECT_FALSE(platform::services().accessibility->windows(pid)) << "a process that quit has no windows";
}

TEST(FakeFinalCut, OpenAnswersAsScripted) {
    struct Case {
        QJsonObject script;
        // The outer optional is empty when no answer ever came; inside it, no text means the open
        // worked.
        std::optional<std::optional<QString>> answer; // nothing: never answered
        bool opened;
    };
    // Three cases: the default answers with no error and the library is open. "error:" followed by
    // a text answers with that text, and the library is not opened. "never" gives no answer, yet
    // the library is still handed over.
    const Case cases[] = {
        {{}, std::optional<QString>(), true},
        {{{"openAnswer", "error:The file couldn’t be opened."}},
         std::optional<QString>("The file couldn’t be opened."),
         false},
        {{{"openAnswer", "never"}}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        test::ScopedVirtualClock clock;
        test::FakeFinalCut finalCut(test::scriptFromJson(c.script));
        const QString library = writeLibrary("Trip", "11.1");
        QObject context;
        std::optional<std::optional<QString>> answer;
        platform::services().finalCut->open(library, &context,
                                            [&](const std::optional<QString>& e) { answer = e; });
        // Sixty seconds gives any scripted answer time to arrive, so an answer still missing
        // afterwards means it was never sent.
        clock->advance(60s);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(finalCut.instance(finalCut.instances().value(0))->libraries().contains(library), c.opened);
    }

    // Each of these must be refused with a message: an openAnswer value the script does not know,
    // omitting a button other than Update or Cancel, a non-number delay, a top level that is not
    // an object, and JSON cut short.
    for (const char* bad :
         {R"({"openAnswer": "maybe"})", R"({"omit": "OK"})", R"({"updateMs": "soon"})", "[1]", "{"}) {
        QString error;
        EXPECT_FALSE(FakeFinalCutScript::fromJson(QByteArray(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}
