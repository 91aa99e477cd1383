// Quitting Final Cut Pro and asking whether it answers, against the in-process fake on a
// virtual clock: the waits of a quarter of a second to half a minute run at once, and when an
// answer came is exact.

#include "FinalCut/FinalCutProcess.h"

#include "Tests/Fakes/FakeFinalCut/FakeFinalCut.h"
#include "Tests/Fakes/FakeFinalCut/ScriptFromJson.h"
#include "Tests/Fakes/VirtualClock.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace pellimor;
using namespace std::chrono_literals;

TEST(FinalCutProcess, QuitsAndAsksWhatRunsAndWaitsOnTheClock) {
    enum class Ask { quit, forcedQuit, answers };
    struct Case {
        const char* name;
        // With no scripts, nothing runs when the call is made.
        QList<QJsonObject> instances; // one script per running instance
        Ask ask;
        bool expected;
        // The answer must come at exactly this time, or no earlier than it when `floor` is set.
        std::chrono::milliseconds at; // clock time of the answer (a floor where `floor`)
        bool floor;
        // quitRequests, forcedQuits and answerQuestions are totals over all instances, taken from
        // the fake's counters.
        int quitRequests;
        int forcedQuits;
        int answerQuestions;
    };
    // The looks come half a second apart. An instance gone after 1100 ms is seen at 1500 ms, and
    // one gone after 3200 ms at 3500 ms. An ignored quit gives up at 15 s, a forced quit answers
    // at 250 ms, and with nothing running the answer is yes at 0 ms with nothing asked. A hang
    // checked against a 20 s limit answers no, and no earlier than 25 s.
    const Case cases[] = {
        {"nothing runs: quit", {}, Ask::quit, true, 0ms, false, 0, 0, 0},
        {"nothing runs: forced quit", {}, Ask::forcedQuit, true, 0ms, false, 0, 0, 0},
        {"nothing runs: answers", {}, Ask::answers, true, 0ms, false, 0, 0, 0},
        // Gone between the second look (1 s) and the third (1.5 s).
        {"gone at the third look", {{{"quitDelayMs", 1100}}}, Ask::quit, true, 1500ms, false, 1, 0, 0},
        {"ignores quit", {{{"ignoreQuit", true}}}, Ask::quit, false, 15000ms, false, 1, 0, 0},
        {"ignores quit, forced", {{{"ignoreQuit", true}}}, Ask::forcedQuit, true, 250ms, false, 0, 1, 0},
        {"two instances, the second late",
         {{{"quitDelayMs", 200}}, {{"quitDelayMs", 3200}}},
         Ask::quit,
         true,
         3500ms,
         false,
         2,
         0,
         0},
        {"answers", {QJsonObject()}, Ask::answers, true, 0ms, false, 0, 0, 1},
        {"hangs, limit 20", {{{"hang", true}}}, Ask::answers, false, 25000ms, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedVirtualClock clock;
        test::FakeFinalCut finalCut;
        for (const QJsonObject& instance : c.instances)
            finalCut.launch(test::scriptFromJson(instance));
        QObject context;
        std::optional<bool> answer;
        std::chrono::nanoseconds answeredAt{};
        // `done` records the value and the clock time, and it fails the case if it is called a
        // second time.
        const auto done = [&](bool value) {
            EXPECT_FALSE(answer) << "answered twice";
            answer = value;
            answeredAt = clock->monotonic();
        };
        // finalCutAnswers is given a 20 s limit; quitFinalCut forces the quit only for
        // Ask::forcedQuit.
        if (c.ask == Ask::answers)
            FinalCutProcess::finalCutAnswers(20s, &context, done);
        else
            FinalCutProcess::quitFinalCut(c.ask == Ask::forcedQuit, &context, done);
        ASSERT_TRUE(clock->runUntil([&] { return answer.has_value(); }, 120s, 2s));
        EXPECT_EQ(*answer, c.expected);
        // The hang case allows any time from its floor on; every other case must match its time
        // exactly.
        if (c.floor) {
            EXPECT_GE(answeredAt, c.at);
        } else {
            EXPECT_EQ(answeredAt, c.at);
        }
        EXPECT_EQ(finalCut.quitRequests(), c.quitRequests);
        EXPECT_EQ(finalCut.forcedQuits(), c.forcedQuits);
        EXPECT_EQ(finalCut.answerQuestions(), c.answerQuestions);
        // A quit reported as done must leave no instance running, not even a second instance.
        if (c.expected && c.ask != Ask::answers) {
            EXPECT_TRUE(finalCut.app()->running().isEmpty());
        }
        // Nothing is left waiting: the looks end with the answer.
        clock->advance(60s);
        // After a further minute no timer may still be scheduled: the last look must not have set
        // up another.
        EXPECT_EQ(clock->pendingCalls(), 0);
    }
}

// quitInstance sends its quit request only to the process it is given, yet it answers true only
// once no instance at all is left.
TEST(FinalCutProcess, QuittingOneInstanceAsksOnlyThatOneAndWaitsForAllToGo) {
    struct Case {
        const char* name;
        QList<QJsonObject> instances; // one script per running instance
        int asked;                    // the index of the instance asked to quit
        bool expected;
        std::chrono::milliseconds at; // clock time of the answer
        QList<int> quitRequests;      // per instance
    };
    // "nothing runs" has no pids, so value() falls back to 4101; the answer is yes at 0 ms with no
    // request sent. In the two-instance cases only the asked one gets a request, and the other
    // keeps running, so the answer is no once the looks give up at 15 s.
    const Case cases[] = {
        {"nothing runs", {}, 0, true, 0ms, {}},
        {"the one asked quits", {{{"quitDelayMs", 1100}}}, 0, true, 1500ms, {1}},
        {"the other keeps running", {QJsonObject(), QJsonObject()}, 0, false, 15000ms, {1, 0}},
        {"the second asked, the first keeps running",
         {QJsonObject(), QJsonObject()},
         1,
         false,
         15000ms,
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedVirtualClock clock;
        test::FakeFinalCut finalCut;
        QList<qint64> pids;
        for (const QJsonObject& instance : c.instances)
            pids.append(finalCut.launch(test::scriptFromJson(instance)));
        QObject context;
        std::optional<bool> answer;
        std::chrono::nanoseconds answeredAt{};
        // pids.value(c.asked, 4101) gives the asked instance's pid, or 4101 when the list is
        // empty.
        FinalCutProcess::quitInstance(pids.value(c.asked, 4101), FinalCutProcess::quitLooks,
                                      FinalCutProcess::quitPause, &context, [&](bool gone) {
                                          EXPECT_FALSE(answer) << "answered twice";
                                          answer = gone;
                                          answeredAt = clock->monotonic();
                                      });
        ASSERT_TRUE(clock->runUntil([&] { return answer.has_value(); }, 120s, 2s));
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(answeredAt, c.at);
        QList<int> requests;
        for (const qint64 pid : pids)
            requests.append(int(finalCut.instance(pid)->log().count("quit request")));
        EXPECT_EQ(requests, c.quitRequests);
        EXPECT_EQ(finalCut.forcedQuits(), 0);
        clock->advance(60s);
        EXPECT_EQ(clock->pendingCalls(), 0);
    }
}

// Once the context given to quitFinalCut and finalCutAnswers is destroyed, neither callback may
// run, and both must stop scheduling looks.
TEST(FinalCutProcess, AQuitWhoseContextWentFirstNeverAnswers) {
    test::ScopedVirtualClock clock;
    test::FakeFinalCut finalCut;
    // One instance that ignores the quit and one that hangs keep both calls from answering early,
    // so an answer could only come after the context has gone.
    finalCut.launch(test::scriptFromJson({{"ignoreQuit", true}}));
    finalCut.launch(test::scriptFromJson({{"hang", true}}));
    bool answered = false;
    {
        // The context dies at the end of this block, right after both calls start and before any
        // clock time passes.
        QObject context;
        FinalCutProcess::quitFinalCut(false, &context, [&](bool) { answered = true; });
        FinalCutProcess::finalCutAnswers(20s, &context, [&](bool) { answered = true; });
    }
    clock->advance(120s);
    EXPECT_FALSE(answered);
    EXPECT_EQ(clock->pendingCalls(), 0);
}
