// What the manual window shows, decided without a window: the answer panel through a question's
// steps, the document switch, the version line, and when the page reloads, jumps and finds.

#include "Manual/ManualWindowState.h"

#include "Manual/ProblemReport.h"
#include "Platform/Services.h"
#include "Tests/Fakes/FakeMainBundle.h"
#include "Tests/Harness/QtPrinters.h"

#include <gtest/gtest.h>
#include <variant>

using namespace pellimor;

namespace {

using State = ManualPanel::State;

// A manual of three sections; the first answers the question below best.
const QString kManual = QStringLiteral("# Manual\n"
                                       "## Free up space\n"
                                       "Move old libraries off a full backup drive to free up space.\n"
                                       "## Scan drives\n"
                                       "Scanning finds every library on a drive.\n"
                                       "## Backup drives\n"
                                       "A backup drive keeps copies of libraries.\n");
// Its words "free up space" and "backup drive" all land in the first section, whose id
// free-up-space is the jump every matching case expects.
const QString kMatching = QStringLiteral("how do I free up space on a backup drive?");
// Neither word appears anywhere in kManual, so begin() finds no section and returns false.
const QString kNonMatching = QStringLiteral("zebra giraffe");
// Given to reasonKnown() as the reason the model cannot answer; the panel shows it unchanged as
// its note.
const QString kReason = QStringLiteral("Written answers need Apple Intelligence, on macOS 26 or later.");
const QString kGood = QStringLiteral("Choose **Free Up Space** and pick the drive.");

// A reply with text and no error, which the panel takes as a finished answer.
ManualAI::Answer good() {
    return {kGood, std::nullopt};
}

// A reply with no text and an error of the given kind that names no invented term.
ManualAI::Answer failed(ManualAI::Error::Kind kind, const QString& description) {
    return {std::nullopt, ManualAI::Error{kind, description, std::nullopt}};
}

// The error's description comes from the Invented term itself, so expectations build it through
// description() rather than as a literal.
ManualAI::Answer invented(const QString& name) {
    const ManualAI::Invented term{name};
    return {std::nullopt, ManualAI::Error{ManualAI::Error::Kind::invented, term.description(), term}};
}

// One step of asking, as the window takes it, with what the step answered.
struct Begin {
    QString question;
};
struct Reason {
    std::optional<QString> reason;
};
// secondAttempt marks the reply to the retry; a first invented reply with it false asks for
// another attempt.
struct Reply {
    ManualAI::Answer answer;
    bool secondAttempt = false;
};
// Closing the panel returns nothing, so run() adds no answer for it.
struct Close {};
using Step = std::variant<Begin, Reason, Reply, Close>;

// Runs the steps on a fresh panel; the answers of begin(), reasonKnown() and answered() in order.
QList<bool> run(ManualPanel& panel, const QList<Step>& steps) {
    // A Begin sets the field before calling begin(), because begin() reads the question from the
    // panel. The returned list is therefore one entry shorter than the steps for each Close.
    QList<bool> answers;
    for (const Step& step : steps) {
        if (const auto* begin = std::get_if<Begin>(&step)) {
            panel.question = begin->question;
            answers.append(panel.begin(kManual));
        } else if (const auto* reason = std::get_if<Reason>(&step)) {
            answers.append(panel.reasonKnown(reason->reason));
        } else if (const auto* reply = std::get_if<Reply>(&step)) {
            answers.append(panel.answered(reply->answer, reply->secondAttempt));
        } else {
            panel.close();
        }
    }
    return answers;
}

// Spells out the same wording that ManualWindowText::failure() gives, checked separately in
// PanelTexts.
QString failureOf(const QString& description) {
    return QStringLiteral("Apple Intelligence did not produce an answer that could be trusted this time (") +
           description + QStringLiteral("). The sections above have the answer.");
}

} // namespace

// begin() answers true only when a section matches. reasonKnown() answers true when there is no
// reason, so the model goes on. answered() answers true only after a first invented reply, meaning
// another attempt is wanted. canAsk stays false while the model is consulted or writing.
// sourcesLabel reads "From:" while an answer is being written or has arrived, and "Read:"
// otherwise.
TEST(ManualPanel, StatesThroughTheStepsOfAsking) {
    // After two invented replies the note uses the second error's description ("turbo mode"), not
    // the first's ("warp drive").
    const QString second = ManualAI::Invented{QStringLiteral("turbo mode")}.description();
    struct Case {
        const char* what;
        QList<Step> steps;
        QList<bool> answers; // of begin(), reasonKnown() and answered(), in order
        State state;
        bool canAsk;
        const char* sourcesLabel;
        bool showsNote;
        QString answer;
        std::optional<QString> note;
        int jumpTick; // the best section, "free-up-space", is jumped to once per matching question
    };
    // The closed cases show that a late answer is still stored while the panel stays hidden, and
    // that asking again clears answer and note and raises jumpTick to 2.
    const Case cases[] = {
        {"a question typed, not asked", {}, {}, State::hidden, true, "Read:", false, {}, {}, 0},
        {"no section matches: no model asked, no jump",
         {Begin{kNonMatching}},
         {false},
         State::noMatch,
         true,
         "Read:",
         false,
         {},
         {},
         0},
        {"sections listed while the model is asked about",
         {Begin{kMatching}},
         {true},
         State::sectionsOnly,
         false,
         "Read:",
         false,
         {},
         {},
         1},
        {"the model cannot answer here",
         {Begin{kMatching}, Reason{kReason}},
         {true, false},
         State::note,
         true,
         "Read:",
         true,
         {},
         kReason,
         1},
        {"an answer being written",
         {Begin{kMatching}, Reason{}},
         {true, true},
         State::thinking,
         false,
         "From:",
         false,
         {},
         {},
         1},
        {"a good answer",
         {Begin{kMatching}, Reason{}, Reply{good()}},
         {true, true, false},
         State::answer,
         true,
         "From:",
         false,
         kGood,
         {},
         1},
        {"invented once, then good: only the second answer, no note",
         {Begin{kMatching}, Reason{}, Reply{invented("turbo mode")}, Reply{good(), true}},
         {true, true, true, false},
         State::answer,
         true,
         "From:",
         false,
         kGood,
         {},
         1},
        {"invented while the first attempt is still being tried: thinking stays on",
         {Begin{kMatching}, Reason{}, Reply{invented("turbo mode")}},
         {true, true, true},
         State::thinking,
         false,
         "From:",
         false,
         {},
         {},
         1},
        {"invented twice: the failure from the second error, no third attempt",
         {Begin{kMatching}, Reason{}, Reply{invented("warp drive")}, Reply{invented("turbo mode"), true}},
         {true, true, true, false},
         State::note,
         true,
         "Read:",
         true,
         {},
         failureOf(second),
         1},
        {"invented, then another error on the second attempt",
         {Begin{kMatching}, Reason{}, Reply{invented("warp drive")},
          Reply{failed(ManualAI::Error::Kind::model, "the model stopped"), true}},
         {true, true, true, false},
         State::note,
         true,
         "Read:",
         true,
         {},
         failureOf("the model stopped"),
         1},
        {"a model error: the failure at once",
         {Begin{kMatching}, Reason{}, Reply{failed(ManualAI::Error::Kind::model, "the model is busy")}},
         {true, true, false},
         State::note,
         true,
         "Read:",
         true,
         {},
         failureOf("the model is busy"),
         1},
        {"closed while writing: hidden, and Ask waits for the answer",
         {Begin{kMatching}, Reason{}, Close{}},
         {true, true},
         State::hidden,
         false,
         "From:",
         false,
         {},
         {},
         1},
        {"closed while writing, then the late answer: still hidden, Ask again",
         {Begin{kMatching}, Reason{}, Close{}, Reply{good()}},
         {true, true, false},
         State::hidden,
         true,
         "From:",
         false,
         kGood,
         {},
         1},
        {"closed, late answer, asked again: no answer and no note",
         {Begin{kMatching}, Reason{}, Close{}, Reply{good()}, Begin{kMatching}},
         {true, true, false, true},
         State::sectionsOnly,
         false,
         "Read:",
         false,
         {},
         {},
         2},
        {"closed, late failure, asked again with no match: the old note is gone",
         {Begin{kMatching}, Reason{}, Close{}, Reply{failed(ManualAI::Error::Kind::model, "x")},
          Begin{kNonMatching}},
         {true, true, false, false},
         State::noMatch,
         true,
         "Read:",
         false,
         {},
         {},
         1},
        {"a note, then a new question with no match: the note is gone",
         {Begin{kMatching}, Reason{kReason}, Begin{kNonMatching}},
         {true, false, false},
         State::noMatch,
         true,
         "Read:",
         false,
         {},
         {},
         1},
        {"closed after an answer",
         {Begin{kMatching}, Reason{}, Reply{good()}, Close{}},
         {true, true, false},
         State::hidden,
         true,
         "Read:",
         false,
         {},
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh panel with a typed question, so even the case with no steps can
        // ask.
        ManualPanel panel;
        panel.question = kMatching;
        EXPECT_EQ(run(panel, c.steps), c.answers);
        EXPECT_EQ(panel.state(), c.state);
        EXPECT_EQ(panel.canAsk(), c.canAsk);
        // The field is never empty in these cases, so Find is always available.
        EXPECT_TRUE(panel.canFind());
        EXPECT_EQ(panel.sourcesLabel(), QString::fromUtf8(c.sourcesLabel));
        EXPECT_EQ(panel.showsNote(), c.showsNote);
        EXPECT_EQ(panel.answer, c.answer);
        EXPECT_EQ(panel.aiNote, c.note);
        EXPECT_EQ(panel.jumpTick, c.jumpTick);
        // The jump target stays empty until the first matching question jumps.
        EXPECT_EQ(panel.jump, c.jumpTick > 0 ? QStringLiteral("free-up-space") : QString());
        // No step calls find(), so the find counter never moves here.
        EXPECT_EQ(panel.findTick, 0);
    }
}

TEST(ManualPanel, AQuestionListsItsSectionsBestFirst) {
    ManualPanel panel;
    panel.question = kMatching;
    ASSERT_TRUE(panel.begin(kManual));
    EXPECT_EQ(panel.asked, kMatching);
    ASSERT_FALSE(panel.matches.isEmpty());
    // The list of matches stops at four, best first.
    EXPECT_LE(panel.matches.size(), 4);
    EXPECT_EQ(panel.matches.first().id, "free-up-space");
    EXPECT_EQ(panel.matches.first().title, "Free up space");

    // A jump by hand raises the same counter; the same section twice scrolls twice.
    panel.jumpTo(QStringLiteral("scan-drives"));
    panel.jumpTo(QStringLiteral("scan-drives"));
    EXPECT_EQ(panel.jump, "scan-drives");
    // The question's own jump made 1; the two jumps by hand make 3.
    EXPECT_EQ(panel.jumpTick, 3);
}

TEST(ManualPanel, QuestionsOfBlanksAndQuestionsWhileAnswering) {
    {
        // Ask and Find differ: blanks alone can't be asked, yet Find still searches for them.
        // begin() refuses, leaving asked empty and no jump, and find() only raises findTick while
        // leaving the field as typed.
        SCOPED_TRACE("blanks only: nothing to ask, but Find looks for them");
        ManualPanel panel;
        panel.question = QStringLiteral(" \t  ");
        EXPECT_FALSE(panel.canAsk());
        EXPECT_TRUE(panel.canFind());
        EXPECT_FALSE(panel.begin(kManual));
        EXPECT_EQ(panel.state(), State::hidden);
        EXPECT_TRUE(panel.asked.isEmpty());
        EXPECT_EQ(panel.jumpTick, 0);
        panel.find();
        EXPECT_EQ(panel.findTick, 1);
        EXPECT_EQ(panel.question, " \t  ");
    }
    {
        SCOPED_TRACE("nothing typed");
        // An empty field allows neither Ask nor Find.
        ManualPanel panel;
        EXPECT_FALSE(panel.canAsk());
        EXPECT_FALSE(panel.canFind());
        EXPECT_FALSE(panel.begin(kManual));
    }
    {
        SCOPED_TRACE("spaces and tabs trimmed from what is asked, not from the field");
        ManualPanel panel;
        panel.question = QStringLiteral("\t free up space \t");
        EXPECT_TRUE(panel.begin(kManual));
        EXPECT_EQ(panel.asked, "free up space");
        EXPECT_EQ(panel.question, "\t free up space \t");
    }
    // The loop covers both waiting phases. A second question is refused in each, and asked, jump
    // and jumpTick keep the first question's values.
    for (const bool modelAnswering : {false, true}) {
        SCOPED_TRACE(modelAnswering ? "a question while an answer is written"
                                    : "a question while the model is asked about");
        ManualPanel panel;
        panel.question = kMatching;
        ASSERT_TRUE(panel.begin(kManual));
        if (modelAnswering) {
            ASSERT_TRUE(panel.reasonKnown(std::nullopt));
        }
        panel.question = QStringLiteral("scan drives");
        EXPECT_FALSE(panel.canAsk());
        EXPECT_FALSE(panel.begin(kManual));
        EXPECT_EQ(panel.asked, kMatching);
        EXPECT_EQ(panel.jump, "free-up-space");
        EXPECT_EQ(panel.jumpTick, 1);
    }
}

// Only spaces and tabs are stripped from the ends. Newlines, no-break spaces and inner runs of
// blanks are kept.
TEST(ManualPanel, TrimmedTakesSpacesAndTabsOnly) {
    const std::pair<QString, QString> cases[] = {
        {"  free space  ", "free space"}, {"\t\tfree\t", "free"},       {" \t ", ""},     {"", ""},
        {"\nfree\n", "\nfree\n"},         {"\u00A0free", "\u00A0free"}, {"a  b", "a  b"},
    };
    for (const auto& [question, trimmed] : cases)
        EXPECT_EQ(ManualPanel::trimmed(question), trimmed) << question.toStdString();
}

// Only the exact stored names map to a document. "Manual" gives segment 0 and "What's New" with a
// straight apostrophe gives segment 1. Anything else, even a curly apostrophe, lowercase or a
// leading space, falls back to the manual with segment -1.
TEST(ManualShown, FromTheStoredDocumentName) {
    struct Case {
        QString stored;
        ManualDoc doc;
        int segment;
    };
    const Case cases[] = {
        {"Manual", ManualDoc::manual, 0},
        {"What\u2019s New", ManualDoc::manual, -1},
        {"What's New", ManualDoc::whatsNew, 1},
        {"manual", ManualDoc::manual, -1},
        {"", ManualDoc::manual, -1},
        {"Whats New", ManualDoc::manual, -1},
        {" Manual", ManualDoc::manual, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const ManualShown shown = ManualShown::of(c.stored);
        EXPECT_EQ(shown.doc.rawValue(), c.doc.rawValue());
        EXPECT_EQ(shown.segment, c.segment);
    }
}

// The short version must be text or the result is nullopt. A build number that is missing or not
// text gives empty parentheses, as in "Tovlin 1.0 ()".
TEST(ManualWindowText, VersionLineFromTheInformationList) {
    const QString rest =
        QStringLiteral(". The manual is part of the app, so it always matches this version.");
    struct Case {
        const char* what;
        QVariantMap info;
        std::optional<QString> version;
    };
    const Case cases[] = {
        {"version and build",
         {{"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", "12"}},
         "Tovlin 1.0 (12)"},
        {"no build number", {{"CFBundleShortVersionString", "1.0"}}, "Tovlin 1.0 ()"},
        {"a build number not text",
         {{"CFBundleShortVersionString", "1.0"}, {"CFBundleVersion", 12}},
         "Tovlin 1.0 ()"},
        {"no version", {{"CFBundleVersion", "12"}}, std::nullopt},
        {"a version not text", {{"CFBundleShortVersionString", 1}}, std::nullopt},
        {"not packaged", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installs a fake main bundle with this case's information list for the rest of the
        // iteration.
        platform::ScopedServices scope(
            test::FakeMainBundle::services(std::make_shared<test::FakeMainBundle>(c.info)));
        const std::optional<QString> version = ProblemReport::packagedVersion();
        EXPECT_EQ(version, c.version);
        // With no version, the line falls back to "this version of Tovlin".
        EXPECT_EQ(ManualWindowText::versionLine(version),
                  QStringLiteral("For ") + c.version.value_or(QStringLiteral("this version of Tovlin")) +
                      rest);
    }
    EXPECT_EQ(ManualWindowText::versionLine(QStringLiteral("Tovlin 1.0 ()")),
              "For Tovlin 1.0 (). The manual is part of the app, so it always matches this version.");
    EXPECT_EQ(
        ManualWindowText::versionLine(std::nullopt),
        "For this version of Tovlin. The manual is part of the app, so it always matches this version.");
}

TEST(ManualWindowText, MissingDocumentNamesItsFile) {
    // Each document's missing text names its own file: MANUAL.md for the manual, CHANGELOG.md for
    // What's New.
    EXPECT_EQ(ManualWindowText::missingTitle(), "Manual not found");
    EXPECT_EQ(ManualWindowText::missingText(ManualDoc::manual), "MANUAL.md is missing from the app.");
    EXPECT_EQ(ManualWindowText::missingText(ManualDoc::whatsNew), "CHANGELOG.md is missing from the app.");
}

TEST(ManualWindowText, PanelTexts) {
    // The question is wrapped in curly double quotes.
    EXPECT_EQ(ManualWindowText::quoted("free up space"), "\u201Cfree up space\u201D");
    EXPECT_EQ(
        ManualWindowText::failure("its answer named \u201Cx\u201D, which is not in the manual"),
        "Apple Intelligence did not produce an answer that could be trusted this time (its answer named "
        "\u201Cx\u201D, which is not in the manual). The sections above have the answer.");
}

// update() compares each input with the last one it stored. A changed html means reload, a changed
// jumpTick means jump, and a changed findTick means find. Starting with both ticks at 0 yields no
// jump or find. In the row going from tick 2 to 3 with new html, the page both reloads and jumps.
TEST(ManualPageState, ActsOnlyOnWhatChanged) {
    const QMap<QString, QString> headings{{"free-up-space", "Free up space"}};
    const auto inputs = [&](const QString& html, int jumpTick, int findTick) {
        return ManualPageState::Inputs{html, headings, jumpTick, findTick};
    };
    struct Case {
        const char* what;
        ManualPageState::Inputs inputs;
        bool reload, jump, find;
    };
    // One page's life, each row after the one before.
    const Case cases[] = {
        {"first shown: loaded, no jump, no find", inputs("<p>manual</p>", 0, 0), true, false, false},
        {"redrawn with the same page", inputs("<p>manual</p>", 0, 0), false, false, false},
        {"a jump", inputs("<p>manual</p>", 1, 0), false, true, false},
        {"the same section again", inputs("<p>manual</p>", 2, 0), false, true, false},
        {"a find", inputs("<p>manual</p>", 2, 1), false, false, true},
        {"a find again", inputs("<p>manual</p>", 2, 2), false, false, true},
        {"another page with a jump: loaded, then jumped", inputs("<p>larger</p>", 3, 2), true, true, false},
        {"all three at once", inputs("<p>manual</p>", 4, 3), true, true, true},
        {"nothing new", inputs("<p>manual</p>", 4, 3), false, false, false},
    };
    ManualPageState page;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ManualPageState::Steps steps = page.update(c.inputs);
        EXPECT_EQ(steps.reload, c.reload);
        EXPECT_EQ(steps.jump, c.jump);
        EXPECT_EQ(steps.find, c.find);
        EXPECT_EQ(page.html, c.inputs.html);
        EXPECT_EQ(page.headings, headings);
    }

    // The headings are kept even when nothing else changed.
    const QMap<QString, QString> other{{"scan", "Scan"}};
    // The headings are replaced on every call even when no step is taken.
    EXPECT_FALSE(page.update({"<p>manual</p>", other, 4, 3}).reload);
    EXPECT_EQ(page.headings, other);
}

// The search ignores case, starts at from and wraps to the start once. In "Scan the drive. Then
// scan again.", from 4 finds "scan" at 21. From 30 no blank follows, so it wraps to the blank at
// 4. A from of 1000 wraps and finds "again" at 26, and -5 searches from the start and finds
// "drive" at 9.
TEST(ManualPage, FindNextFromTheSelectionWrappingOnce) {
    const QString text = QStringLiteral("Scan the drive. Then scan again.");
    struct Case {
        const char* what;
        QString text;
        QString needle;
        qsizetype from;
        std::optional<TextSpan> found;
    };
    const Case cases[] = {
        {"from the start", text, "scan", 0, TextSpan{0, 4}},
        {"from the selection's end", text, "scan", 4, TextSpan{21, 4}},
        {"an occurrence right at the start point", text, "scan", 21, TextSpan{21, 4}},
        {"nothing after: wraps to the start", text, "scan", 25, TextSpan{0, 4}},
        {"one occurrence found again from after itself", "Only one word here", "one", 8, TextSpan{5, 3}},
        {"case ignored", text, "SCAN AGAIN", 0, TextSpan{21, 10}},
        {"blanks are looked for as typed", text, "  ", 0, std::nullopt},
        {"a blank found", text, " ", 30, TextSpan{4, 1}},
        {"absent", text, "zebra", 0, std::nullopt},
        {"empty needle", text, "", 0, std::nullopt},
        {"from beyond the text", text, "again", 1000, TextSpan{26, 5}},
        {"from before the text", text, "drive", -5, TextSpan{9, 5}},
        {"empty text", "", "scan", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ManualPage::findNext(c.text, c.needle, c.from), c.found);
    }
}

// The offset is the title's top minus 10, never below 0: 18 gives 8, and 4 gives 0.
TEST(ManualPage, JumpStopsJustAboveTheHeadingNeverAboveThePage) {
    const std::pair<double, double> cases[] = {{0, 0},  {4, 0},     {10, 0},
                                               {18, 8}, {300, 290}, {1234.5, 1224.5}};
    for (const auto& [titleTop, offset] : cases)
        EXPECT_DOUBLE_EQ(ManualPage::jumpOffset(titleTop), offset) << titleTop;
}

// A section link jumps to its percent-decoded id, so %E2%80%99 becomes the curly apostrophe. http,
// https and mailto addresses with lowercase schemes are opened unchanged. Any other scheme, a
// scheme in other case, another host, a bare fragment or plain text gives no action.
TEST(ManualPage, LinkActions) {
    enum class Kind { none, jump, open };
    struct Case {
        QString href;
        Kind kind;
        QString target; // the heading id, or the address opened
    };
    const Case cases[] = {
        {"tovlin-manual://section/free-up-space", Kind::jump, "free-up-space"},
        {"tovlin-manual://section/what%E2%80%99s-new", Kind::jump, "what\u2019s-new"},
        {"https://example.com", Kind::open, "https://example.com"},
        {"https://example.com/a?b=c#d", Kind::open, "https://example.com/a?b=c#d"},
        {"http://example.com/help", Kind::open, "http://example.com/help"},
        {"mailto:support@tovlin.app", Kind::open, "mailto:support@tovlin.app"},
        {"HTTPS://example.com", Kind::none, {}},
        {"Https://example.com", Kind::none, {}},
        {"Mailto:x@y", Kind::none, {}},
        {"file:///etc/passwd", Kind::none, {}},
        {"ftp://x", Kind::none, {}},
        {"javascript:alert(1)", Kind::none, {}},
        {"tovlin-manual://other/free-up-space", Kind::none, {}},
        {"", Kind::none, {}},
        {"settings", Kind::none, {}},
        {"#free-up-space", Kind::none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href.toStdString());
        const ManualPage::LinkAction action = ManualPage::linkAction(c.href);
        switch (c.kind) {
        case Kind::none:
            EXPECT_TRUE(std::holds_alternative<std::monostate>(action));
            break;
        case Kind::jump:
            ASSERT_TRUE(std::holds_alternative<ManualPage::Jump>(action));
            EXPECT_EQ(std::get<ManualPage::Jump>(action).id, c.target);
            break;
        case Kind::open:
            ASSERT_TRUE(std::holds_alternative<ManualPage::Open>(action));
            EXPECT_EQ(std::get<ManualPage::Open>(action).url.toString(), c.target);
            break;
        }
    }
}

// Every line break becomes a backslash hard break, and a CRLF becomes the same. A mark that would
// open a block at a line's start is escaped, as is the dot or parenthesis after a number.
// "**bold**" and "10 steps" are left alone. Leading spaces become no-break spaces so indentation
// never turns into a code block.
TEST(ManualWindowText, InlineMarkdownKeepsLinesAsWritten) {
    const QString nbsp(QChar(0x00A0));
    struct Case {
        const char* what;
        QString answer;
        QString markdown;
    };
    const Case cases[] = {
        {"plain text unchanged", "Choose the drive.", "Choose the drive."},
        {"every line break a hard one", "one\ntwo\nthree", "one\\\ntwo\\\nthree"},
        {"Windows line ends", "one\r\ntwo", "one\\\ntwo"},
        {"an empty line kept", "one\n\ntwo", "one\\\n\\\ntwo"},
        {"a heading", "# Title", "\\# Title"},
        {"a heading on a later line", "Steps:\n## Two", "Steps:\\\n\\## Two"},
        {"a list item", "- item", "\\- item"},
        {"other list marks", "+ item\n* item", "\\+ item\\\n\\* item"},
        {"a numbered item", "1. step", "1\\. step"},
        {"a numbered item with a parenthesis", "12) step", "12\\) step"},
        {"a number that opens nothing", "10 steps", "10 steps"},
        {"a quote", "> quote", "\\> quote"},
        {"a rule", "---", "\\---"},
        {"a rule of stars", "* * *", "\\* * *"},
        {"a heading's underline", "Title\n===", "Title\\\n\\==="},
        {"a code fence", "```", "\\```"},
        {"a tilde fence", "~~~", "\\~~~"},
        {"bold at the start stays bold", "**bold** at the start", "**bold** at the start"},
        {"leading spaces kept, unbreakable", "  two spaces", nbsp + nbsp + "two spaces"},
        {"indented code kept as text", "    code", nbsp.repeated(4) + "code"},
        {"an indented list item", "   - item", nbsp.repeated(3) + "\\- item"},
        {"inline marks kept", "Use `Scan` and *this*.", "Use `Scan` and *this*."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ManualWindowText::inlineMarkdown(c.answer), c.markdown);
    }
}
