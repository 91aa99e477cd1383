// The model's answer as the answer panel's Markdown reader shows it: its lines as written, its
// inline marks applied.

#include "Manual/ManualWindowState.h"
#include "Tests/Harness/QtPrinters.h"

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// Read as the answer panel reads it.
void read(QTextDocument& document, const QString& answer) {
    // The answer passes through ManualWindowText::inlineMarkdown before Qt's CommonMark reader;
    // MarkdownNoHTML makes tags stay literal text, which the "HTML shown as text" case relies on.
    document.setMarkdown(ManualWindowText::inlineMarkdown(answer),
                         QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectCommonMark |
                                                         QTextDocument::MarkdownNoHTML));
}

} // namespace

// Block marks (headings, list marks, quotes, rules, fences, table rows, setext underlines, link
// definitions) must come out as the characters written, while links and inline marks lose only
// their syntax: "Use `Scan` *now*" reads "Use Scan now".
TEST(AnswerMarkdown, EveryLineShowsAsWritten) {
    struct Case {
        const char* what;
        QString answer;
        QString shown; // the reader's plain text (unbreakable spaces read as spaces)
    };
    const Case cases[] = {
        {"line breaks kept", "one\ntwo", "one\ntwo"},
        {"an empty line kept", "one\n\ntwo", "one\n\ntwo"},
        {"block marks at lines' starts",
         "# Title\n- item\n1. step\n2) step\n> quote\n---\n```\n| a | b |\nend",
         "# Title\n- item\n1. step\n2) step\n> quote\n---\n```\n| a | b |\nend"},
        {"a dash under a line", "Title\n-", "Title\n-"},
        {"an equals sign under a line", "Title\n=", "Title\n="},
        {"stars under a line", "Title\n***", "Title\n***"},
        {"a list mark alone", "*\n-\n+", "*\n-\n+"},
        {"a first line like a link's definition", "[1]: https://example.com\ntext",
         "[1]: https://example.com\ntext"},
        {"a later line like a link's definition", "text\n[1]: https://example.com",
         "text\n[1]: https://example.com"},
        {"a link at the start", "[Tovlin](https://example.com): the app", "Tovlin: the app"},
        {"a line ending in its own backslash still breaks", "one\\\ntwo", "one\ntwo"},
        {"leading spaces kept", "  two spaces\n    four", "  two spaces\n    four"},
        {"HTML shown as text", "a <b>bold</b> word", "a <b>bold</b> word"},
        {"inline marks read", "Use `Scan` *now*", "Use Scan now"},
    };
    for (const Case& c : cases) {
        // One test body runs every case, so the trace labels any failure with the case's
        // description.
        SCOPED_TRACE(c.what);
        // A fresh document per case keeps an earlier case's blocks and formats out of the next.
        QTextDocument document;
        read(document, c.answer);
        EXPECT_EQ(document.toPlainText(), c.shown);
    }
}

// "**" at a line's start must be read as bold, not as a list mark or a rule, on the first line and
// on a later one.
TEST(AnswerMarkdown, BoldAtTheStartStaysBold) {
    QTextDocument document;
    read(document, QStringLiteral("**bold** at the start\n**Scan** again"));
    // Asserted first because the positions below count into exactly this text.
    ASSERT_EQ(document.toPlainText(), "bold at the start\nScan again");
    // A cursor's charFormat is that of the character just before its position.
    const auto weightAt = [&](int position) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        return cursor.charFormat().fontWeight();
    };
    // Position 2 reads the 'o' of "bold", 8 the space after "at", 20 the 'c' of "Scan" and 25 the
    // 'g' of "again".
    EXPECT_EQ(weightAt(2), QFont::Bold);
    EXPECT_NE(weightAt(8), QFont::Bold);
    EXPECT_EQ(weightAt(20), QFont::Bold);
    EXPECT_NE(weightAt(25), QFont::Bold);
}
