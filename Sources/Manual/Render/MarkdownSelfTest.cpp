/*
 * Checks the manual's Markdown rendering at three levels. A fixed sample run through render() must
 * produce each expected HTML piece. The real manual's in-manual links must name ids that its
 * elements carry. The real manual, laid out by styled() and read back by inspect(), must let every
 * heading be found, show every picture and resolve every section link. selfTest() runs the sample
 * check first and runs the two real-manual checks only when ManualDoc::manual.text() yields the
 * text. It prints the three verdict lines in a fixed order, then one overall line. The HTML is
 * scanned as text through quotedAfter() rather than parsed.
 */
#include "Manual/ManualDoc.h"
#include "Manual/MarkdownHTML.h"
#include "Manual/Render/MarkdownLayout.h"
#include "Support/Text.h"

#include <QSet>
#include <QTextDocument>

namespace pellimor::MarkdownHTML {

namespace {

using Print = std::function<void(const QString&)>;

// Every text that follows `marker` in `html`, up to the next double quote.
QStringList quotedAfter(const QString& html, const QString& marker) {
    QStringList found;
    // Each search resumes just past the marker it found, so overlapping markers are not found
    // twice. A marker with no closing quote after it ends the scan, and that last text is dropped.
    for (qsizetype at = html.indexOf(marker); at >= 0; at = html.indexOf(marker, at + marker.size())) {
        const qsizetype start = at + marker.size();
        const qsizetype end = html.indexOf(u'"', start);
        if (end < 0)
            break;
        found.append(html.mid(start, end - start));
    }
    return found;
}

QString sectionLinkMarker() {
    // The marker ends with the section scheme, so quotedAfter() returns the part of each link
    // after the scheme, which realManual() compares with the ids the body carries.
    return QStringLiteral("href=\"") + QString::fromUtf16(sectionScheme);
}

// Every block rule on a small sample.
bool markdownRules() {
    // The sample holds one case of each rule: an h1, bold, code, a section link to the later h2, a
    // two-column table with bold in a cell, both list kinds and a horizontal rule.
    const Rendered sample = render(
        QStringLiteral("# Title\n\nSome **bold** and `code` and a [link](#missing-files).\n\n## Missing "
                       "files\n\n| A | B |\n|---|---|\n| 1 | **2** |\n\n- one\n- two\n\n1. first\n2. "
                       "second\n\n---\n"));
    const QStringList wanted = {
        QStringLiteral("<h1 id=\"title\">Title</h1>"),
        QStringLiteral("<b>bold</b>"),
        QStringLiteral("<code>code</code>"),
        QStringLiteral("<a href=\"tovlin-manual://section/missing-files\">link</a>"),
        QStringLiteral("<h2 id=\"missing-files\">"),
        QStringLiteral("<th>A</th>"),
        QStringLiteral("<td><b>2</b></td>"),
        QStringLiteral("<ul><li>one</li><li>two</li></ul>"),
        QStringLiteral("<ol><li>first</li><li>second</li></ol>"),
        QStringLiteral("<hr>"),
    };
    for (const QString& piece : wanted) {
        if (!sample.body.contains(piece))
            return false;
    }
    // The rule line must become <hr> and leave no "---" behind. The contents must hold exactly one
    // entry, with the id "missing-files", so the h1 title must stay out of the contents while the
    // h2 goes in.
    return !sample.body.contains(QLatin1String("---")) && sample.contents.size() == 1 &&
           sample.contents.first().id == QLatin1String("missing-files");
}

// The real manual's in-manual links all name a heading, and it has contents enough to find
// one's way.
bool realManual(const Rendered& manual, const Print& print) {
    // Ids are gathered from every ' id="' attribute in the body, not only from headings, so a link
    // counts as whole when any element carries its id.
    const QSet<QString> ids = [&] {
        const QStringList list = quotedAfter(manual.body, QStringLiteral(" id=\""));
        return QSet<QString>(list.begin(), list.end());
    }();
    QStringList broken;
    for (const QString& link : quotedAfter(manual.body, sectionLinkMarker())) {
        if (!ids.contains(link))
            broken.append(link);
    }
    if (!broken.isEmpty()) {
        print(QStringLiteral("  broken manual links: ") + quotedList(broken));
        return false;
    }
    // Even with every link whole, ten or fewer contents entries fail the check.
    return manual.contents.size() > 10;
}

// The real manual as the window lays it out.
bool laidOutManual(const QString& markdown, const Rendered& manual, const Print& print) {
    // Laid out at size ratio 1.0 and not dark, with the manual's own base URL, so pictures resolve
    // as they do in the window. Without a QGuiApplication the document is null and inspect() gives
    // empty results, which fail the check below.
    const std::unique_ptr<QTextDocument> document =
        styled(page(manual.body, 1.0, false), ManualDoc::manual.baseURL());
    const LaidOut shown = inspect(document.get());

    QStringList unreachable;
    for (const QString& title : manual.headings) {
        // A heading counts as reachable when range() finds its title in the laid-out plain text.
        // scrollToHeading() uses the same lookup in the window.
        if (!range(title, shown.plainText))
            unreachable.append(title);
    }
    int clickable = 0;
    QStringList dead;
    for (const QString& link : shown.links) {
        // Only links that sectionID() accepts count; other links are skipped. Each entry in
        // shown.links is one run of a link, so a link split by bold counts once.
        const std::optional<QString> id = sectionID(link);
        if (!id)
            continue;
        ++clickable;
        if (!manual.headings.contains(*id))
            dead.append(*id);
    }
    // Every section link written in the HTML must still be a link after layout. For example, 14
    // written and 13 clickable prints the counts and fails.
    const qsizetype written = quotedAfter(manual.body, sectionLinkMarker()).size();
    if (clickable != written || !dead.isEmpty()) {
        print(
            QStringLiteral("  section links: %1 written, %2 clickable, dead: ").arg(written).arg(clickable) +
            quotedList(dead));
    }
    qsizetype pictureLines = 0;
    // Expected pictures are counted from the Markdown source, one for each line that starts with
    // "![". A picture placed later in a line is not counted.
    for (const QString& line : markdown.split(u'\n')) {
        if (line.startsWith(QLatin1String("![")))
            ++pictureLines;
    }
    if (!unreachable.isEmpty())
        print(QStringLiteral("  headings that can't be scrolled to: ") + quotedList(unreachable));
    if (shown.picturesShown != pictureLines)
        print(QStringLiteral("  pictures shown: %1 of %2").arg(shown.picturesShown).arg(pictureLines));
    // pictureLines > 0 and written > 10 keep a page that lost all its pictures or links from
    // passing with zero of zero.
    return unreachable.isEmpty() && shown.picturesShown == pictureLines && pictureLines > 0 && written > 10 &&
           clickable == written && dead.isEmpty();
}

QString mark(bool passed) {
    // Both marks are the same width, so the verdict texts line up in a column.
    return passed ? QStringLiteral("  ok   ") : QStringLiteral("  FAIL ");
}

} // namespace

bool selfTest(const Print& print) {
    // The sample check needs neither the manual file nor a GUI application. When the manual's text
    // can't be read, the two real-manual checks stay false.
    const bool rules = markdownRules();
    bool manual = false;
    bool laidOut = false;
    if (const std::optional<QString> markdown = ManualDoc::manual.text()) {
        const Rendered rendered = render(*markdown);
        manual = realManual(rendered, print);
        laidOut = laidOutManual(*markdown, rendered, print);
    }
    // Verdicts are printed in the order laid-out, rules, real manual. They come after any problem
    // lines the checks printed.
    print(mark(laidOut) +
          QStringLiteral(" in the laid-out page every heading can be scrolled to, every picture "
                         "is shown and every section link can be clicked"));
    print(mark(rules) + QStringLiteral(" markdown is turned into headings, tables, lists and links"));
    print(mark(manual) +
          QStringLiteral(" the real manual renders and every link inside it points at a heading"));
    const bool passed = laidOut && rules && manual;
    print(passed ? QStringLiteral("MANUAL CHECKS PASSED") : QStringLiteral("MANUAL CHECKS FAILED"));
    return passed;
}

} // namespace pellimor::MarkdownHTML
