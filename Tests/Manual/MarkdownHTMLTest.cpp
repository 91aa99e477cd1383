/*
 * Pins down the Markdown-to-HTML renderer by its exact output: heading slugs, inline markup, how
 * blocks open and close, what malformed input turns into, the contents list and heading map, the
 * styled page around a body, and two helpers for section links and heading lines. render returns a
 * Rendered whose body, contents and headings are checked together. slug, inlineHTML, page,
 * sectionID and range are called directly. Most tests are tables run in a loop, with the input or
 * a description streamed into the failure message so the failing row can be told apart.
 */
#include "Manual/MarkdownHTML.h"

#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

using namespace pellimor;

namespace {

// Renders a UTF-8 Markdown literal and keeps only the HTML body, dropping the contents and
// headings that render also fills in.
QString body(const char* markdown) {
    return MarkdownHTML::render(QString::fromUtf8(markdown)).body;
}

} // namespace

// Markup is stripped before slugging and the result is lower-cased. Each space becomes one hyphen,
// so a leading blank gives a leading hyphen and two blanks give two. Punctuation, tabs and emoji
// are dropped without a hyphen. For example, "roles & ejecting" keeps both blanks around the
// removed "&", giving "roles--ejecting". Letters of any script, combining marks and non-ASCII
// digits are kept as written.
TEST(MarkdownHTML, SlugKeepsLettersMarksDigitsAndHyphensOfEveryScript) {
    struct Case {
        QString heading;
        QString id;
    };
    const Case cases[] = {
        {QStringLiteral("Free up space"), QStringLiteral("free-up-space")},
        {QStringLiteral("What's New"), QStringLiteral("whats-new")},
        {QStringLiteral(" Leading blank"), QStringLiteral("-leading-blank")},
        {QStringLiteral("Two  blanks"), QStringLiteral("two--blanks")},
        {QStringLiteral("**Bold** `x` y"), QStringLiteral("bold-x-y")},
        {QStringLiteral("Drives, roles & ejecting (v2)"), QStringLiteral("drives-roles--ejecting-v2")},
        {QStringLiteral("Plug-ins\ttab"), QStringLiteral("plug-instab")},
        {QStringLiteral("Библиотеки и 東京"), QStringLiteral("библиотеки-и-東京")},
        {QStringLiteral("Cafe\u0301 menu"), QStringLiteral("cafe\u0301-menu")},
        {QStringLiteral("Arabic \u0661\u0662 digits"), QStringLiteral("arabic-\u0661\u0662-digits")},
        {QStringLiteral("Emoji \U0001F3AC clip"), QStringLiteral("emoji--clip")},
    };
    // The heading is streamed into the failure message so a failing row is identifiable.
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownHTML::slug(c.heading), c.id) << c.heading.toStdString();
}

// Escaping runs before any markup is recognised. As a result, raw tags come out as text, "<"
// inside code is escaped, and an "&" in a link target appears as "&amp;" in the href. A target
// starting with "#" becomes a section-scheme URL. Marks without a partner stay literal, and bold
// may hold code while a link text may hold bold.
TEST(MarkdownHTML, InlineEscapesFirstThenCodeBoldAndLinks) {
    struct Case {
        const char* text;
        const char* html;
    };
    const Case cases[] = {
        {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
        {"<b>not bold</b>", "&lt;b&gt;not bold&lt;/b&gt;"},
        {"`x < y` and **bold**", "<code>x &lt; y</code> and <b>bold</b>"},
        {"[Compare](#compare)", "<a href=\"tovlin-manual://section/compare\">Compare</a>"},
        {"[site](https://example.com/?a=1&b=2)", "<a href=\"https://example.com/?a=1&amp;b=2\">site</a>"},
        {"**unmatched and `open", "**unmatched and `open"},
        {"a * b and \"quotes\" 'kept'", "a * b and \"quotes\" 'kept'"},
        {"**`code` in bold**", "<b><code>code</code> in bold</b>"},
        {"[**bold link**](#x)", "<a href=\"tovlin-manual://section/x\"><b>bold link</b></a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownHTML::inlineHTML(QString::fromUtf8(c.text)), QString::fromUtf8(c.html)) << c.text;
}

// One document uses every block kind once, so the three parts of Rendered can be checked against
// each other.
TEST(MarkdownHTML, TheSampleOfEveryRuleRendersLineByLine) {
    const MarkdownHTML::Rendered sample = MarkdownHTML::render(QStringLiteral(
        "# Title\n\nSome **bold** and `code` and a [link](#missing-files).\n\n## Missing files\n\n| A | B "
        "|\n|---|---|\n| 1 | **2** |\n\n- one\n- two\n\n1. first\n2. second\n\n---\n"));
    // The body has one output line per block, so splitting on newlines compares block by block.
    EXPECT_EQ(
        sample.body.split(u'\n'),
        (QStringList{
            "<h1 id=\"title\">Title</h1>",
            "<p>Some <b>bold</b> and <code>code</code> and a <a "
            "href=\"tovlin-manual://section/missing-files\">link</a>.</p>",
            "<h2 id=\"missing-files\">Missing files</h2>",
            "<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td><b>2</b></td></"
            "tr></tbody></table>",
            "<ul><li>one</li><li>two</li></ul>",
            "<ol><li>first</li><li>second</li></ol>",
            "<hr>",
        }));
    // Only level-2 headings enter contents. The title heading is absent even though it has an id.
    EXPECT_EQ(sample.contents, (QList<MarkdownHTML::ContentsEntry>{{"missing-files", "Missing files"}}));
    // headings maps every heading's id to its plain title, whatever its level.
    EXPECT_EQ(sample.headings,
              (QMap<QString, QString>{{"title", "Title"}, {"missing-files", "Missing files"}}));
}

// Each row starts one block kind right after another with no blank line, so the open block must be
// flushed before the next one starts. A table of only a header row still gets an empty tbody. An
// ordered list gets no start number, so "3." renders like "1.". A "---" under a paragraph line is
// a rule, not a heading underline.
TEST(MarkdownHTML, BlocksCloseWhenAnotherKindBegins) {
    struct Case {
        const char* what;
        const char* markdown;
        QStringList lines;
    };
    const Case cases[] = {
        {"paragraph then table row",
         "Text\n| a |",
         {"<p>Text</p>", "<table><thead><tr><th>a</th></tr></thead><tbody></tbody></table>"}},
        {"list item after a table",
         "| a |\n- item",
         {"<table><thead><tr><th>a</th></tr></thead><tbody></tbody></table>", "<ul><li>item</li></ul>"}},
        {"bullet after a numbered item", "1. one\n- two", {"<ol><li>one</li></ol>", "<ul><li>two</li></ul>"}},
        {"a numbered list from 3 counts from 1",
         "3. three\n4. four",
         {"<ol><li>three</li><li>four</li></ol>"}},
        {"paragraph lines join with a blank, trimmed", "  one\t\n two  ", {"<p>one two</p>"}},
        {"a paragraph after a list", "- a\nText", {"<ul><li>a</li></ul>", "<p>Text</p>"}},
        {"a table row after a list",
         "- a\n| b |",
         {"<ul><li>a</li></ul>", "<table><thead><tr><th>b</th></tr></thead><tbody></tbody></table>"}},
        {"a heading closes a paragraph", "Text\n## H", {"<p>Text</p>", "<h2 id=\"h\">H</h2>"}},
        {"the flush order is paragraph, list, table",
         "- a\n\nText\n---",
         {"<ul><li>a</li></ul>", "<p>Text</p>", "<hr>"}},
    };
    // Splitting the body on newlines turns each expected block into one list element.
    for (const Case& c : cases)
        EXPECT_EQ(body(c.markdown).split(u'\n'), c.lines) << c.what;
}

// Input that does not fit a rule falls back to a paragraph instead of failing. Heading levels are
// capped at 4, and a heading needs a blank after its hashes. An extra blank stays in both the
// title and its id. Table rows need a closing bar for their last cell, and alignment rows are
// dropped. A picture needs "](" and a closing parenthesis. It becomes an escaped img with a fixed
// width, followed by a caption paragraph that is present even when empty.
TEST(MarkdownHTML, MalformedDocumentsBecomeText) {
    struct Case {
        const char* what;
        const char* markdown;
        const char* body;
    };
    const Case cases[] = {
        {"blank lines only", "\n  \n\t\n", ""},
        {"six hashes make a level-4 heading", "###### Deep", "<h4 id=\"deep\">Deep</h4>"},
        {"a hash tag is text", "#hashtag text", "<p>#hashtag text</p>"},
        {"a lone hash is text", "#", "<p>#</p>"},
        {"two blanks after the hashes", "##  Spaced", "<h2 id=\"-spaced\"> Spaced</h2>"},
        {"a row of one empty cell stays", "||",
         "<table><thead><tr><th></th></tr></thead><tbody></tbody></table>"},
        {"an alignment row is dropped", "| a |\n| :--- | -: |\n| b |",
         "<table><thead><tr><th>a</th></tr></thead><tbody><tr><td>b</td></tr></tbody></table>"},
        {"a row without its last bar loses its last cell", "| a | b",
         "<table><thead><tr><th>a</th></tr></thead><tbody></tbody></table>"},
        {"a bar alone is no row", "|", ""},
        {"a picture line without its closing parenthesis", "![Caption](shot.png",
         "<p>![Caption](shot.png</p>"},
        {"a picture line without ](", "![Caption] shot.png)", "<p>![Caption] shot.png)</p>"},
        {"a picture", "![The **main** window](main & side.png)",
         "<p><img src=\"main &amp; side.png\" width=\"620\"></p><p class=\"caption\">The <b>main</b> "
         "window</p>"},
        {"a picture without a caption", "![](x.png)",
         "<p><img src=\"x.png\" width=\"620\"></p><p class=\"caption\"></p>"},
        {"unmatched marks stay", "**bold and `code", "<p>**bold and `code</p>"},
        {"three backticks are text", "```", "<p>```</p>"},
        {"an ampersand in a link target", "[a](https://x/?p=1&q=2)",
         "<p><a href=\"https://x/?p=1&amp;q=2\">a</a></p>"},
        {"a rule with a trailing blank is a rule", "--- ", "<hr>"},
        {"a quote line is text", "> quoted", "<p>&gt; quoted</p>"},
    };
    // Whole bodies are compared, so an empty expected string means no block was emitted at all.
    for (const Case& c : cases)
        EXPECT_EQ(body(c.markdown), QString::fromUtf8(c.body)) << c.what;
}

// Contents and headings follow different rules from each other and from the body.
TEST(MarkdownHTML, ContentsAndHeadingsKeepTheirOwnRules) {
    const MarkdownHTML::Rendered none =
        MarkdownHTML::render(QStringLiteral("# Only a title\n\n### Deeper\n"));
    EXPECT_TRUE(none.contents.isEmpty()) << "no level-2 heading, no contents";
    // headings is a QMap, so its keys come back sorted rather than in document order.
    EXPECT_EQ(none.headings.keys(), (QStringList{"deeper", "only-a-title"}));

    const MarkdownHTML::Rendered twice =
        MarkdownHTML::render(QStringLiteral("## Same\n\n### Other\n\n## Same\n"));
    // Ids are not made unique: a repeated level-2 heading is listed twice with the same id.
    EXPECT_EQ(twice.contents, (QList<MarkdownHTML::ContentsEntry>{{"same", "Same"}, {"same", "Same"}}));
    EXPECT_EQ(twice.body.count(QStringLiteral("<h2 id=\"same\">")), 2);

    // "Same id" and "Same-id" share one slug, and the later heading's title replaces the earlier
    // one in headings.
    const MarkdownHTML::Rendered later = MarkdownHTML::render(QStringLiteral("## Same id\n\n### Same-id\n"));
    EXPECT_EQ(later.headings, (QMap<QString, QString>{{"same-id", "Same-id"}}))
        << "one id, the later heading's title";
    // Both headings still get the colliding id in the body.
    EXPECT_EQ(later.body.count(QStringLiteral(" id=\"same-id\"")), 2);

    const MarkdownHTML::Rendered marked = MarkdownHTML::render(QStringLiteral("## The **Scan** `menu`\n"));
    // Contents titles have their markup stripped, while the body keeps the markup rendered.
    EXPECT_EQ(marked.contents, (QList<MarkdownHTML::ContentsEntry>{{"the-scan-menu", "The Scan menu"}}));
    EXPECT_EQ(marked.body, "<h2 id=\"the-scan-menu\">The <b>Scan</b> <code>menu</code></h2>");
}

// page wraps a body in a complete HTML document whose style sheet depends on a size factor and a
// dark flag.
TEST(MarkdownHTML, ThePageIsTheStyleSheetAroundTheBody) {
    const QString light = MarkdownHTML::page(QStringLiteral("<p>x</p>"), 1.0, false);
    EXPECT_EQ(
        light,
        QStringLiteral(
            "<!doctype html><html><head><meta charset=\"utf-8\"><style>\n"
            "body { font: 13.0px -apple-system, \"Helvetica Neue\", sans-serif; color: #1d1d1f; line-height: "
            "1.45; }\n"
            "h1 { font-size: 22.0px; } h2 { font-size: 18.0px; margin-top: 26px; } h3 { font-size: 15.0px; "
            "margin-top: 18px; }\n"
            "h4 { font-size: 13.0px; }\n"
            "table { border-collapse: collapse; margin: 8px 0; }\n"
            "th, td { border: 1px solid #c9c9c9; padding: 5px 9px; text-align: left; vertical-align: top; }\n"
            "th { background-color: #efefef; }\n"
            "code { font-family: Menlo, monospace; font-size: 12.0px; background-color: #efefef; }\n"
            "hr { color: #c9c9c9; } a { color: #0a66d8; } li { margin: 3px 0; }\n"
            ".caption { font-size: 11.0px; color: #6e6e73; margin-top: 2px; }\n"
            "</style></head><body><p>x</p></body></html>"));

    // Dark mode swaps every colour, and the light text colour must not remain anywhere.
    const QString dark = MarkdownHTML::page(QString(), 1.0, true);
    for (const char* color : {"color: #e6e6e6;", "border: 1px solid #555555;",
                              "th { background-color: #3a3a3a; }", "background-color: #3a3a3a; }\nhr",
                              "hr { color: #555555; }", "a { color: #4da3ff; }", "color: #a0a0a0;"})
        EXPECT_TRUE(dark.contains(QString::fromUtf8(color))) << color;
    EXPECT_FALSE(dark.contains(QStringLiteral("#1d1d1f")));

    // Only font sizes are multiplied by the factor. Each product is printed at full double
    // precision, so 13 × 1.3 comes out as 16.900000000000002 and 22 × 1.3 as 28.6.
    const QString larger = MarkdownHTML::page(QString(), 1.3, false);
    for (const char* size :
         {"font: 16.900000000000002px", "h1 { font-size: 28.6px;", "h2 { font-size: 23.400000000000002px;",
          "h3 { font-size: 19.5px;", "h4 { font-size: 16.900000000000002px;",
          "font-size: 15.600000000000001px; background", ".caption { font-size: 14.3px;"})
        EXPECT_TRUE(larger.contains(QString::fromUtf8(size))) << size;
    // The 26px margin is the same as in the unscaled sheet, which shows that lengths other than
    // font sizes ignore the factor.
    EXPECT_TRUE(larger.contains(QStringLiteral("margin-top: 26px; } h3"))) << "fixed lengths do not scale";
}

// sectionID accepts a string or a QUrl and percent-decodes the path as UTF-8. A bad escape, bytes
// that are not UTF-8, any other scheme, or a variant that is neither a string nor a URL gives
// nullopt.
TEST(MarkdownHTML, SectionLinksAndHeadingPlaces) {
    struct Link {
        QVariant value;
        std::optional<QString> id;
    };
    const Link links[] = {
        {QStringLiteral("tovlin-manual://section/free-up-space"), QStringLiteral("free-up-space")},
        {QStringLiteral("tovlin-manual://section/free%20up"), QStringLiteral("free up")},
        {QUrl(QStringLiteral("tovlin-manual://section/free%20up")), QStringLiteral("free up")},
        {QStringLiteral("tovlin-manual://section/caf%C3%A9"), QStringLiteral("café")},
        {QStringLiteral("tovlin-manual://section/bad%zz"), std::nullopt},
        {QStringLiteral("tovlin-manual://section/%FF"), std::nullopt},
        {QStringLiteral("https://x"), std::nullopt},
        {QUrl(QStringLiteral("https://x")), std::nullopt},
        {QVariant(42), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Link& link : links)
        EXPECT_EQ(MarkdownHTML::sectionID(link.value), link.id) << link.value.toString().toStdString();

    // range looks for a whole line equal to the title and followed by a line break, and returns
    // its start and length.
    const QString text = QStringLiteral("Compare\nThe Compare tab\nCompare\nPlug-ins");
    EXPECT_EQ(MarkdownHTML::range(QStringLiteral("Compare"), text), (TextSpan{0, 7})) << "on the first line";
    // The first line "Compare" plus its break takes 8 characters, so the second line starts at 8
    // and is 15 long.
    EXPECT_EQ(MarkdownHTML::range(QStringLiteral("The Compare tab"), text), (TextSpan{8, 15}))
        << "one past the line break";
    EXPECT_EQ(MarkdownHTML::range(QStringLiteral("Compare tab"), text), std::nullopt) << "part of a line";
    // "Plug-ins" is a whole line, yet it is not found because no line break follows it.
    EXPECT_EQ(MarkdownHTML::range(QStringLiteral("Plug-ins"), text), std::nullopt)
        << "the last line has no line break after it";
}
