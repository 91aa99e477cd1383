// The manual window's content offscreen: the answer panel with a scripted language model, and
// the page: loading, jumps, Find and links.

#include "Manual/Views/ManualView.h"

#include "App/AppSettings.h"
#include "Manual/ManualDoc.h"
#include "Manual/MarkdownHTML.h"
#include "Manual/Views/ManualText.h"
#include "Platform/LanguageModel.h"
#include "Platform/Services.h"
#include "Platform/SystemLanguageModel.h"
#include "Tests/Fakes/FakeLanguageModel.h"
#include "Tests/Fakes/RecordingFileManager.h"
#include "Tests/Harness/QtPrinters.h"
#include "Tests/Harness/Wait.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// The scripted model, with each reply held back until the test lets it go, so the panel can be
// seen while an answer is being written.
class HeldModel final : public platform::LanguageModel {
public:
    // Holds the script jointly with the fixture, which queues replies and reads calls through it.
    explicit HeldModel(std::shared_ptr<test::FakeLanguageModel> script) : m_script(std::move(script)) {}

    Availability availability() override { return m_script->availability(); }
    // Runs on the thread that asks for the answer and blocks it, so the test thread can inspect
    // the panel while an answer is being written.
    Result<QString> respond(const QString& instructions, const QString& prompt, double temperature) override {
        // Counted before blocking, so asked() rises as soon as a call starts; waiting for asked()
        // == 1 depends on this order.
        m_asked.release();
        // A QSemaphore starts at zero, so each call waits for its own release; a release made
        // before the call is kept and lets it straight through.
        m_gate.acquire();
        return m_script->respond(instructions, prompt, temperature);
    }
    // Lets one reply go.
    void release() { m_gate.release(); }
    // How many replies have been asked for.
    int asked() const { return m_asked.available(); }

private:
    std::shared_ptr<test::FakeLanguageModel> m_script;
    QSemaphore m_gate;
    QSemaphore m_asked;
};

// EXPECT rather than ASSERT: a missing widget records a failure and returns null, and shownIn and
// textOf check for that null.
template <typename Widget> Widget* child(const QWidget& view, const char* name) {
    auto* found = view.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// isVisibleTo(&view) asks whether the widget would show if the view did, so it works on views that
// are never shown.
bool shownIn(const QWidget& view, const char* name) {
    const QWidget* widget = child<QWidget>(view, name);
    return widget && widget->isVisibleTo(&view);
}

// Members initialise in declaration order: script before the model that wraps it, and both model
// and files before scope, which installs them through services().
class ManualViewTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeLanguageModel> script = std::make_shared<test::FakeLanguageModel>();
    std::shared_ptr<HeldModel> model = std::make_shared<HeldModel>(script);
    std::shared_ptr<test::RecordingFileManager> files = std::make_shared<test::RecordingFileManager>();
    platform::ScopedServices scope{services()};
    std::function<void()> previousBeep;
    int beeps = 0;

    ManualViewTest() {
        AppSettings::setManualDoc(QStringLiteral("Manual"));
        AppSettings::setComfortable(false);
        // setBeep hands back the beep it replaces, and the destructor puts that one back; `beeps`
        // counts Find's failures.
        previousBeep = ManualText::setBeep([this] { ++beeps; });
    }
    ~ManualViewTest() override {
        ManualText::setBeep(previousBeep);
        // Let a held reply go, so no worker waits past the test.
        for (int i = 0; i < 4; ++i)
            model->release();
        test::drain();
    }

    platform::Services services() {
        platform::Services s;
        s.languageModel = model;
        s.shell = files;
        return s;
    }

    // setText fires no key events, so Return acts only where a test presses it.
    static void type(ManualView& view, const QString& question) {
        child<QLineEdit>(view, "question")->setText(question);
    }

    // Reads the hidden flag rather than isVisible, so section buttons count in a view that is
    // never shown.
    static QStringList sectionButtons(const QWidget& view) {
        QStringList titles;
        for (const QPushButton* button : view.findChildren<QPushButton*>()) {
            if (button->objectName().startsWith(QStringLiteral("section ")) &&
                !button->testAttribute(Qt::WA_WState_Hidden))
                titles.append(button->text());
        }
        return titles;
    }

    // Empty when the label is missing, after child has recorded the failure.
    static QString textOf(const QWidget& view, const char* name) {
        const QLabel* label = child<QLabel>(view, name);
        return label ? label->text() : QString();
    }
};

// Made-up words match no section, so the panel shows only the echoed question and the no-match
// note; neither availability nor respond is ever asked of the model.
TEST_F(ManualViewTest, aQuestionMatchingNothingAsksNoModel) {
    ManualView view;
    type(view, QStringLiteral("zzqx wvkj"));
    view.ask();
    test::drain();
    EXPECT_TRUE(shownIn(view, "answerPanel"));
    EXPECT_EQ(textOf(view, "asked"), QStringLiteral("\u201Czzqx wvkj\u201D"));
    EXPECT_TRUE(shownIn(view, "noMatch"));
    EXPECT_EQ(textOf(view, "noMatch"),
              QStringLiteral("Nothing in the manual seems to match. Try other words, or pick "
                             "a section from the list on the left."));
    EXPECT_FALSE(shownIn(view, "aiNote"));
    EXPECT_EQ(script->availabilityQuestions(), 0);
    EXPECT_EQ(model->asked(), 0);
}

// For this test only, a SystemLanguageModel with a default Setup stands in for the held model. The
// panel must end in the note state, with the sections under "Read:", the reason shown and Ask
// enabled again.
TEST_F(ManualViewTest, withoutAModelTheSectionsAndTheReasonShow) {
    platform::Services system;
    system.languageModel =
        std::make_shared<platform::SystemLanguageModel>(platform::SystemLanguageModel::Setup{});
    const platform::ScopedServices noModel(system);
    ManualView view;
    type(view, QStringLiteral("how do I free up space on a backup drive?"));
    view.ask();
    // The panel reaches its note state later, so the test polls instead of checking right after
    // ask().
    ASSERT_TRUE(test::waitUntil([&] { return view.panel().state() == ManualPanel::State::note; }));
    EXPECT_EQ(textOf(view, "sourcesLabel"), QStringLiteral("Read:"));
    EXPECT_FALSE(sectionButtons(view).isEmpty());
    // "Free up space" must lead the sections this question finds.
    EXPECT_EQ(sectionButtons(view).first(), QStringLiteral("Free up space"));
    EXPECT_TRUE(shownIn(view, "aiNote"));
    EXPECT_EQ(textOf(view, "aiNote"),
              QStringLiteral("Written answers need Apple Intelligence, on macOS 26 or later."));
    EXPECT_FALSE(shownIn(view, "writing"));
    EXPECT_TRUE(child<QPushButton>(view, "ask")->isEnabled());
}

// What the panel shows once the model has answered, for each way the model can answer.
struct Reply {
    const char* name;
    // One scripted reply per entry, in order; an empty entry becomes an answer naming something
    // not in the manual when `invented` is set, or a model failure otherwise.
    QList<std::optional<QString>> replies; // a text, or nothing for a model error
    bool invented;                         // the errors are invented answers, not model failures
    std::optional<QString> answer;         // the answer shown, if any
    std::optional<QString> note;           // the note shown, if any
    // How many times respond is called, which is also how many replies the test releases.
    int attempts;
};

// Failure messages and parameter listings then show the case's name.
void PrintTo(const Reply& reply, std::ostream* out) {
    *out << reply.name;
}

class ManualAnswers : public ManualViewTest, public ::testing::WithParamInterface<Reply> {};

TEST_P(ManualAnswers, thePanelFollowsTheModel) {
    const Reply& reply = GetParam();
    // An invented reply names a mode that is not in the manual, so the panel rejects it and asks
    // again; two such rejections give kInventedTwice.
    for (const std::optional<QString>& text : reply.replies) {
        if (text)
            script->reply(*text);
        else if (reply.invented)
            script->reply(QStringLiteral("Use **Zorblax Mode** for that."));
        else
            script->fail(QStringLiteral("the model is busy"));
    }
    ManualView view;
    type(view, QStringLiteral("how do I free up space on a backup drive?"));
    view.ask();
    // Once the first call has started, the worker is held at the gate and the panel is mid-answer.
    ASSERT_TRUE(test::waitUntil([&] { return model->asked() == 1; }));
    // While it writes: the progress row and "From:", and no second question.
    test::runQueued();
    EXPECT_EQ(view.panel().state(), ManualPanel::State::thinking);
    EXPECT_TRUE(shownIn(view, "writing"));
    EXPECT_EQ(textOf(view, "sourcesLabel"), QStringLiteral("From:"));
    EXPECT_FALSE(child<QPushButton>(view, "ask")->isEnabled());
    // Releases exactly `attempts` replies. A retry blocks until its own release, so too few would
    // leave the panel thinking and the wait below would fail.
    for (int i = 0; i < reply.attempts; ++i)
        model->release();
    ASSERT_TRUE(test::waitUntil([&] { return !view.panel().thinking; }));
    // For "inventedThenGood", the first reply is rejected and the second shown, so two calls and
    // no third.
    EXPECT_EQ(model->asked(), reply.attempts);
    EXPECT_FALSE(shownIn(view, "writing"));
    EXPECT_EQ(shownIn(view, "answer"), reply.answer.has_value());
    // The answer's note shows exactly when an answer does.
    EXPECT_EQ(shownIn(view, "answerNote"), reply.answer.has_value());
    if (reply.answer) {
        EXPECT_EQ(child<QWidget>(view, "answer")->property("plainText").toString(), *reply.answer);
    }
    EXPECT_EQ(shownIn(view, "aiNote"), reply.note.has_value());
    if (reply.note) {
        EXPECT_EQ(textOf(view, "aiNote"), *reply.note);
    }
    // "From:" stays only beside a written answer; with a note instead, the sections go back to
    // "Read:".
    EXPECT_EQ(textOf(view, "sourcesLabel"), reply.answer ? QStringLiteral("From:") : QStringLiteral("Read:"));
    EXPECT_TRUE(child<QPushButton>(view, "ask")->isEnabled());
}

// kShown is kAnswer with its bold marks read: the ** removed, the words kept.
const QString kAnswer = QStringLiteral("Choose **Free Up Space…** in the library's details.");
const QString kShown = QStringLiteral("Choose Free Up Space… in the library's details.");
// The note quotes the invented phrase in lower case ("zorblax mode") although the reply wrote
// "Zorblax Mode".
const QString kInventedTwice = QStringLiteral(
    "Apple Intelligence did not produce an answer that could be trusted this time (its answer named "
    "\u201Czorblax mode\u201D, which is not in the manual). The sections above have the answer.");
const QString kModelFailed =
    QStringLiteral("Apple Intelligence did not produce an answer that could be trusted this "
                   "time (the model is busy). The sections above have the answer.");

// The last argument names each instance after Reply::name, e.g.
// thePanelFollowsTheModel/inventedTwice.
INSTANTIATE_TEST_SUITE_P(
    Replies, ManualAnswers,
    ::testing::Values(
        Reply{"answered", {kAnswer}, false, kShown, std::nullopt, 1},
        Reply{"inventedThenGood", {std::nullopt, kAnswer}, true, kShown, std::nullopt, 2},
        Reply{"inventedTwice", {std::nullopt, std::nullopt}, true, std::nullopt, kInventedTwice, 2},
        Reply{"modelError", {std::nullopt}, false, std::nullopt, kModelFailed, 1}),
    [](const ::testing::TestParamInfo<Reply>& one) { return std::string(one.param.name); });

// Two replies are scripted: the answer the late first question gets, then a failure left for the
// second question.
TEST_F(ManualViewTest, closingWhileWritingHidesTheLateAnswerAndTheNextQuestionStartsClean) {
    script->reply(kAnswer);
    script->fail(QStringLiteral("the model is busy"));
    ManualView view;
    type(view, QStringLiteral("how do I free up space on a backup drive?"));
    view.ask();
    ASSERT_TRUE(test::waitUntil([&] { return model->asked() == 1; }));
    test::runQueued();
    child<QPushButton>(view, "close")->click();
    EXPECT_FALSE(shownIn(view, "answerPanel"));
    // Closing hides the panel, but Ask stays disabled while the held call is still running.
    EXPECT_FALSE(child<QPushButton>(view, "ask")->isEnabled());
    model->release();
    ASSERT_TRUE(test::waitUntil([&] { return !view.panel().thinking; }));
    EXPECT_FALSE(shownIn(view, "answerPanel"));
    EXPECT_TRUE(child<QPushButton>(view, "ask")->isEnabled());

    // The second question blocks at the gate until the destructor's releases, so the checks below
    // see a fresh thinking panel with neither the earlier answer nor a note.
    view.ask();
    test::runQueued();
    EXPECT_TRUE(shownIn(view, "answerPanel"));
    EXPECT_FALSE(shownIn(view, "answer"));
    EXPECT_FALSE(shownIn(view, "aiNote"));
}

// Closed before the model is even called, the call still happens, and its prompt ends with the
// question asked; the panel stays hidden.
TEST_F(ManualViewTest, closedBeforeTheModelAnswersTheAnswerIsStillWrittenForTheQuestionAsked) {
    script->reply(kAnswer);
    ManualView view;
    type(view, QStringLiteral("how do I free up space on a backup drive?"));
    view.ask();
    child<QPushButton>(view, "close")->click();
    ASSERT_TRUE(test::waitUntil([&] { return model->asked() == 1; }));
    model->release();
    ASSERT_TRUE(test::waitUntil([&] { return !view.panel().thinking; }));
    // calls() records each respond call, so exactly one was made.
    ASSERT_EQ(script->calls().size(), 1);
    EXPECT_TRUE(script->calls().first().prompt.endsWith(
        QStringLiteral("Question: how do I free up space on a backup drive?")));
    EXPECT_FALSE(shownIn(view, "answerPanel"));
}

// Whitespace alone: Ask is disabled and Return or a direct ask() opens nothing, but Find still
// works; only empty text disables Find.
TEST_F(ManualViewTest, blanksCannotBeAskedButCanBeFound) {
    ManualView view;
    type(view, QStringLiteral("   "));
    EXPECT_FALSE(child<QPushButton>(view, "ask")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(view, "find")->isEnabled());
    QTest::keyClick(child<QLineEdit>(view, "question"), Qt::Key_Return);
    view.ask();
    EXPECT_FALSE(shownIn(view, "answerPanel"));
    type(view, QString());
    EXPECT_FALSE(child<QPushButton>(view, "find")->isEnabled());
}

// switchedOff makes the panel end in its note state without writing. The echoed question is
// trimmed: the tab and the trailing spaces are dropped.
TEST_F(ManualViewTest, returnAsksAndTheTopBarCarriesItsTexts) {
    script->setAvailability(platform::LanguageModel::Availability::switchedOff);
    ManualView view;
    EXPECT_EQ(child<QLineEdit>(view, "question")->placeholderText(),
              QStringLiteral("Ask a question, e.g. how do I free up space on a backup drive?"));
    EXPECT_EQ(child<QPushButton>(view, "find")->toolTip(),
              QStringLiteral("Looks for these exact words in the text, one match after the other (Ctrl+G)."));
    type(view, QStringLiteral("\tfind missing files  "));
    QTest::keyClick(child<QLineEdit>(view, "question"), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return view.panel().state() == ManualPanel::State::note; }));
    EXPECT_EQ(textOf(view, "asked"), QStringLiteral("\u201Cfind missing files\u201D"));
}

// A stored name in the wrong case matches no segment, so neither is checked and the manual's text
// shows; choosing What's New stores and shows it.
TEST_F(ManualViewTest, anotherStoredDocumentShowsTheManualWithNoSegmentChosen) {
    AppSettings::setManualDoc(QStringLiteral("manual"));
    ManualView view;
    EXPECT_FALSE(child<QPushButton>(view, "segment Manual")->isChecked());
    EXPECT_FALSE(child<QPushButton>(view, "segment What's New")->isChecked());
    EXPECT_TRUE(view.page()->toPlainText().contains(QStringLiteral("What Tovlin does")));
    child<QPushButton>(view, "segment What's New")->click();
    EXPECT_EQ(AppSettings::manualDoc(), QStringLiteral("What's New"));
    EXPECT_TRUE(child<QPushButton>(view, "segment What's New")->isChecked());
    EXPECT_TRUE(view.page()->toPlainText().startsWith(QStringLiteral("What's New in Tovlin")));
}

TEST_F(ManualViewTest, aMissingDocumentSaysWhichFileIsMissing) {
    // With both places empty, neither document is found, and each stored choice must name its own
    // missing file.
    const ManualDoc::ScopedPlaces nowhere({QString(), QString()});
    for (const auto& [stored, text] : {std::pair{"Manual", "MANUAL.md is missing from the app."},
                                       std::pair{"What's New", "CHANGELOG.md is missing from the app."}}) {
        AppSettings::setManualDoc(QString::fromUtf8(stored));
        ManualView view;
        EXPECT_TRUE(shownIn(view, "missing")) << stored;
        EXPECT_FALSE(shownIn(view, "contents")) << stored;
        EXPECT_EQ(textOf(view, "missingTitle"), QStringLiteral("Manual not found"));
        EXPECT_EQ(textOf(view, "missingText"), QString::fromUtf8(text));
        // Without a manual, asking does nothing at all.
        type(view, QStringLiteral("free up space"));
        view.ask();
        EXPECT_FALSE(shownIn(view, "answerPanel")) << stored;
        // Asking must not switch the stored document either.
        EXPECT_EQ(AppSettings::manualDoc(), QString::fromUtf8(stored));
    }
}

// The page, shown at the window's first size.
class ManualPageTest : public ManualViewTest {
protected:
    // The base fixture, and with it the installed services, is built before this member, so the
    // view is made with the held model in place.
    ManualView view;

    ManualPageTest() {
        view.resize(1080, 800);
        view.show();
        // Lets queued work run, so the page is loaded and laid out before a test measures it.
        test::runQueued();
    }

    ManualText& page() { return *view.page(); }
    // The scroll bar's value is in pixels of the laid-out document.
    int scrolled() { return page().verticalScrollBar()->value(); }

    // Where the heading `title` stands in the page, as the scroll bar counts.
    int headingTop(const QString& title) {
        // range gives a character offset, findBlock turns it into its block, and the block's top
        // is in the same units as the scroll bar; -1 after a recorded failure when the title is
        // absent.
        const std::optional<TextSpan> span = MarkdownHTML::range(title, page().document()->toPlainText());
        EXPECT_TRUE(span) << title.toStdString();
        if (!span)
            return -1;
        const QTextBlock block = page().document()->findBlock(int(span->start));
        return int(page().document()->documentLayout()->blockBoundingRect(block).top());
    }

    // Clicks the centre of the row, as a user would; the title must name exactly one row.
    void chooseContentsRow(const QString& title) {
        auto* contents = child<QListWidget>(view, "contents");
        const QList<QListWidgetItem*> rows = contents->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << title.toStdString();
        const QRect row = contents->visualItemRect(rows.first());
        QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, row.center());
    }
};

TEST_F(ManualPageTest, firstShownAtTheTopAndEveryChoiceOfARowScrolls) {
    EXPECT_EQ(scrolled(), 0);
    EXPECT_FALSE(page().textCursor().hasSelection());
    EXPECT_FALSE(page().flashed());

    chooseContentsRow(QStringLiteral("Free up space"));
    // The jump leaves 10 pixels above the heading, capped at the scroll bar's maximum for headings
    // near the end.
    const int target = headingTop(QStringLiteral("Free up space")) - 10;
    EXPECT_GT(target, 0);
    EXPECT_EQ(scrolled(), std::min(target, page().verticalScrollBar()->maximum()));
    ASSERT_TRUE(page().flashed());

    // Scrolled away and chosen again: the same row scrolls again.
    page().verticalScrollBar()->setValue(0);
    chooseContentsRow(QStringLiteral("Free up space"));
    EXPECT_EQ(scrolled(), std::min(target, page().verticalScrollBar()->maximum()));

    // The page's own title stands at the very top: the page scrolls back to it, no further.
    page().scrollToHeading(QStringLiteral("tovlin-manual"));
    // At most 18 pixels: the page's title sits at or near the very top.
    EXPECT_LE(scrolled(), 18);

    // An unknown heading does nothing.
    chooseContentsRow(QStringLiteral("Free up space"));
    // An unknown id leaves the scroll where the previous jump put it.
    page().scrollToHeading(QStringLiteral("no-such-heading"));
    EXPECT_EQ(scrolled(), std::min(target, page().verticalScrollBar()->maximum()));
}

TEST_F(ManualPageTest, findSelectsTheNextMatchWrapsAndBeepsWhenAbsent) {
    // A word the manual uses once, capitalised, typed in lower case.
    const QString text = page().document()->toPlainText();
    // The word must occur once, ignoring case, so a repeated Find can only land on the same match.
    const qsizetype at = text.indexOf(QStringLiteral("Ollama"));
    ASSERT_GE(at, 0);
    ASSERT_LT(text.indexOf(QStringLiteral("ollama"), at + 1, Qt::CaseInsensitive), 0);
    type(view, QStringLiteral("ollama"));

    child<QPushButton>(view, "find")->click();
    EXPECT_EQ(page().textCursor().selectionStart(), at);
    EXPECT_EQ(page().textCursor().selectedText(), QStringLiteral("Ollama"));
    EXPECT_GT(scrolled(), 0);
    // Found again from after itself: the search wraps to the start.
    QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(page().textCursor().selectionStart(), at);
    EXPECT_EQ(beeps, 0);

    // A failed Find beeps once and leaves the previous selection as it was.
    const QTextCursor before = page().textCursor();
    type(view, QStringLiteral("qqzzxxnotthere"));
    child<QPushButton>(view, "find")->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(page().textCursor().selectionStart(), before.selectionStart());
    EXPECT_EQ(page().textCursor().selectionEnd(), before.selectionEnd());
}

// Typing keeps the scroll position; "Larger Text" swaps in a new document, starts it at the top
// and makes it more than 15% taller.
TEST_F(ManualPageTest, largerTextReloadsThePageAtTheTopAndTypingDoesNot) {
    QScrollBar* bar = page().verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    type(view, QStringLiteral("anything"));
    EXPECT_EQ(scrolled(), bar->maximum() / 2);

    // Only compared by address after the reload; its height is read before.
    const QTextDocument* before = page().document();
    const qreal height = before->size().height();
    AppSettings::setComfortable(true);
    test::runQueued();
    EXPECT_NE(page().document(), before);
    EXPECT_EQ(scrolled(), 0);
    // Larger, not smaller: the page's sizes reached the laid-out text.
    EXPECT_GT(page().document()->size().height(), height * 1.15);
    // Restored so later readers of the setting see the default.
    AppSettings::setComfortable(false);
}

// With the model unsupported, nothing waits on a reply: asking on What's New stores and checks
// Manual, then jumps to the section found.
TEST_F(ManualPageTest, askingOnWhatsNewSwitchesToTheManualThenJumps) {
    script->setAvailability(platform::LanguageModel::Availability::unsupported);
    AppSettings::setManualDoc(QStringLiteral("What's New"));
    test::runQueued();
    ASSERT_TRUE(page().toPlainText().startsWith(QStringLiteral("What's New in Tovlin")));
    type(view, QStringLiteral("how do I free up space on a backup drive?"));
    view.ask();
    EXPECT_EQ(AppSettings::manualDoc(), QStringLiteral("Manual"));
    EXPECT_TRUE(child<QPushButton>(view, "segment Manual")->isChecked());
    const int target = headingTop(QStringLiteral("Free up space")) - 10;
    EXPECT_EQ(scrolled(), std::min(target, page().verticalScrollBar()->maximum()));
    EXPECT_GT(scrolled(), 0);
}

// A page of our own with every kind of link.
class ManualLinksTest : public ManualViewTest {
protected:
    ManualText text;
    // Every kind of link is here: a percent-escaped link to an accented heading, an upper-case
    // HTTPS scheme, a file link, an https link and a mailto link. Eighty filler paragraphs put the
    // last heading below the 400-pixel view, so a jump there must scroll.
    MarkdownHTML::Rendered rendered = MarkdownHTML::render(
        QStringLiteral(
            "# Links\n\nGo to [the clips](#caf%C3%A9-clips) now.\n\n[Shouting](HTTPS://example.com/loud) "
            "and [a file](file:///etc/hostname) and [the site](https://example.com/quiet) and "
            "[mail](mailto:support@tovlin.app).\n\n") +
        QStringLiteral("Filler line.\n\n").repeated(80) + QStringLiteral("## Caf\u00E9 clips\n\nThe end.\n"));

    ManualLinksTest() {
        text.resize(700, 400);
        text.show();
        ManualText::Inputs inputs;
        inputs.html = MarkdownHTML::page(rendered.body, 1.0, false);
        inputs.headings = rendered.headings;
        // The page gets the rendered HTML and headings directly, without a ManualView.
        text.update(inputs);
        test::runQueued();
    }

    void click(const QString& words) {
        const qsizetype at = text.document()->toPlainText().indexOf(words);
        ASSERT_GE(at, 0) << words.toStdString();
        QTextCursor cursor(text.document());
        // One character into the words, so the click lands inside the link rather than on its
        // edge.
        cursor.setPosition(int(at + 1));
        const QPoint point = text.cursorRect(cursor).center();
        QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, point);
    }
};

// The upper-case scheme and the file link open nothing and do not scroll; the https and mailto
// links are opened in that order; the in-manual link scrolls and opens nothing.
TEST_F(ManualLinksTest, onlyLinksIntoTheManualAndWebOrMailLinksDoAnything) {
    click(QStringLiteral("Shouting"));
    click(QStringLiteral("a file"));
    EXPECT_TRUE(files->openedUrls.isEmpty());
    EXPECT_TRUE(files->opened.isEmpty());
    EXPECT_EQ(text.verticalScrollBar()->value(), 0);

    click(QStringLiteral("the site"));
    click(QStringLiteral("mail"));
    EXPECT_EQ(files->openedUrls, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/quiet")),
                                              QUrl(QStringLiteral("mailto:support@tovlin.app"))}));

    // A percent-escaped link into the manual jumps to its heading.
    click(QStringLiteral("the clips"));
    EXPECT_GT(text.verticalScrollBar()->value(), 0);
    EXPECT_EQ(files->openedUrls.size(), 2);
}

} // namespace
