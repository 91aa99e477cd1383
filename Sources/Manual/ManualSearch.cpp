/*
 * Splits the manual's Markdown into heading sections and ranks them for a question by keyword
 * counts. keys() turns the question into short lower-case stems, score() weighs their occurrences
 * in each section's title and text, and best() keeps the top scorers, with ties in manual order.
 * selfTest() runs fixed questions through the same path against the real manual. Nothing is
 * cached: each call parses and scores from scratch.
 */
#include "Manual/ManualSearch.h"

#include "Manual/ManualDoc.h"
#include "Manual/MarkdownHTML.h"
#include "Support/Text.h"

#include <QSet>
#include <algorithm>

namespace pellimor::ManualSearch {

namespace {

// Words too common in questions to tell one section from another.
const QSet<QString>& fillerWords() {
    // Matched after lower-casing and before the cut to 6 characters, so only whole words are
    // filtered.
    static const QSet<QString> words = {
        QStringLiteral("the"),   QStringLiteral("and"),    QStringLiteral("for"),   QStringLiteral("how"),
        QStringLiteral("what"),  QStringLiteral("where"),  QStringLiteral("why"),   QStringLiteral("when"),
        QStringLiteral("can"),   QStringLiteral("does"),   QStringLiteral("with"),  QStringLiteral("that"),
        QStringLiteral("this"),  QStringLiteral("from"),   QStringLiteral("are"),   QStringLiteral("was"),
        QStringLiteral("you"),   QStringLiteral("your"),   QStringLiteral("not"),   QStringLiteral("but"),
        QStringLiteral("has"),   QStringLiteral("have"),   QStringLiteral("into"),  QStringLiteral("out"),
        QStringLiteral("get"),   QStringLiteral("use"),    QStringLiteral("using"), QStringLiteral("there"),
        QStringLiteral("which"), QStringLiteral("tovlin"), QStringLiteral("about"), QStringLiteral("want"),
        QStringLiteral("need"),  QStringLiteral("should"), QStringLiteral("would"),
    };
    return words;
}

// Occurrences that do not overlap, as a text cut at every occurrence has pieces.
int occurrences(const QString& text, const QString& key) {
    int count = 0;
    // Searching resumes after the whole match: "aaaa" holds "aa" twice, not three times.
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + key.size()))
        ++count;
    return count;
}

// The six questions the manual must answer, and the section each must find.
struct Case {
    QString question;
    QString expected;
};

QList<Case> selfTestCases() {
    return {
        {QStringLiteral("how do I delete proxy files to free up space"), QStringLiteral("free-up-space")},
        {QStringLiteral("find missing files"), QStringLiteral("where-to-start")},
        {QStringLiteral("what can Tovlin do"), QStringLiteral("finds-and-remembers-every-library")},
        {QStringLiteral("which copy of a library is newer"), QStringLiteral("compare")},
        {QStringLiteral("how do I add a folder to scan"), QStringLiteral("watched-folders-the-normal-way")},
        {QStringLiteral("what does plug-ins missing mean"), QStringLiteral("problems-at-a-glance")},
    };
}

} // namespace

QList<ManualSection> sections(const QString& markdown) {
    QList<ManualSection> found;
    QStringList lines;
    QString title;
    QString levelTwo;
    // Emits the collected lines under the current title, then always drops them. Text before the
    // first heading, or under a heading with nothing below it, is therefore lost.
    const auto close = [&] {
        const QString text = lines.join(u'\n').trimmed();
        if (!title.isEmpty() && !text.isEmpty()) {
            // A level-3 heading under a level-2 of other text is titled with both: "## Setup" then
            // "### Folders" gives "Setup — Folders", while the id stays the slug of "Folders"
            // alone.
            const bool plain = levelTwo.isEmpty() || levelTwo == title;
            found.append({MarkdownHTML::slug(title),
                          plain ? title : levelTwo + QStringLiteral(" \u2014 ") + title, text});
        }
        lines.clear();
    };
    for (const QString& line : markdown.split(u'\n')) {
        if (line.startsWith(QLatin1String("## "))) {
            close();
            title = line.mid(3);
            // Each new level-2 heading resets the prefix, so a level-3 title never carries an
            // older parent.
            levelTwo = title;
        } else if (line.startsWith(QLatin1String("### "))) {
            close();
            title = line.mid(4);
        } else if (line.startsWith(QLatin1String("![")) || line == QLatin1String("---")) {
            continue;
        } else {
            lines.append(line);
        }
    }
    close();
    return found;
}

QStringList keys(const QString& question) {
    QStringList found;
    QString word;
    const auto take = [&] {
        // Length is counted in user-perceived characters before the cut: "delete" stays whole,
        // "scanning" becomes "scanni", and "do" or "i" are dropped as too short.
        if (Graphemes::count(word) >= 3 && !fillerWords().contains(word))
            found.append(Graphemes::prefix(word, 6));
        word.clear();
    };
    // Every non-alphanumeric code point ends a word, so "plug-ins" yields "plug" and "ins".
    for (const char32_t c : question.toLower().toUcs4()) {
        if (MarkdownHTML::isAlphanumeric(c))
            word += QString::fromUcs4(&c, 1);
        else
            take();
    }
    take();
    return found;
}

int score(const ManualSection& section, const QStringList& keys) {
    const QString title = section.title.toLower();
    const QString text = section.text.toLower();
    int sum = 0;
    int hit = 0;
    for (const QString& key : keys) {
        const int inTitle = occurrences(title, key);
        const int inText = occurrences(text, key);
        // Title hits weigh 8 each, and text hits are capped at 6 per key. Example: keys proxy and
        // files, a title with neither, proxy 3 times and files 10 times in the text: sum 3 + 6 =
        // 9, two keys hit, score 18.
        sum += 8 * inTitle + std::min(inText, 6);
        if (inTitle + inText > 0)
            ++hit;
    }
    // Multiplying by the number of keys found favours sections that match many different keys over
    // one that matches a single key heavily.
    return sum * hit;
}

QList<ManualSection> best(const QString& question, const QList<ManualSection>& sections, qsizetype limit) {
    QList<ManualSection> chosen;
    if (limit <= 0)
        return chosen;
    const QStringList wanted = keys(question);
    // A question of only short or filler words falls back to the overview sections whose title
    // starts with the fixed prefix, in manual order.
    if (wanted.isEmpty()) {
        for (const ManualSection& section : sections) {
            if (chosen.size() == limit)
                break;
            if (section.title.startsWith(QLatin1String("What Tovlin does")))
                chosen.append(section);
        }
        return chosen;
    }
    QList<std::pair<int, qsizetype>> scored; // score, place in the manual
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (const int points = score(sections.at(i), wanted); points > 0)
            scored.append({points, i});
    }
    // stable_sort keeps equal scores in the order they were appended, which is manual order.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [points, index] : scored) {
        if (chosen.size() == limit)
            break;
        chosen.append(sections.at(index));
    }
    return chosen;
}

bool selfTest(const std::function<void(const QString&)>& print) {
    const std::optional<QString> manual = ManualDoc::manual.text();
    if (!manual) {
        print(QStringLiteral("  FAIL  manual not found"));
        return false;
    }
    const QList<ManualSection> all = sections(*manual);
    // The section-count check counts from the start; a failing case still lets the remaining cases
    // print.
    bool passed = all.size() > 25;
    for (const Case& c : selfTestCases()) {
        QStringList ids;
        for (const ManualSection& section : best(c.question, all, 4))
            ids.append(section.id);
        // best() returns up to four sections, but only the first three count toward passing; all
        // four appear in the failure note.
        const bool found = ids.mid(0, 3).contains(c.expected);
        QString line = (found ? QStringLiteral("  ok   ") : QStringLiteral("  FAIL ")) +
                       QStringLiteral(" \"") + c.question + QStringLiteral("\" \u2192 ") +
                       (ids.isEmpty() ? QStringLiteral("nothing") : ids.first());
        if (!found) {
            line += QStringLiteral("  (wanted ") + c.expected + QStringLiteral(" in the first three, got ") +
                    quotedList(ids) + u')';
        }
        print(line);
        passed = passed && found;
    }
    print(passed ? QStringLiteral("ASK-THE-MANUAL CHECKS PASSED")
                 : QStringLiteral("ASK-THE-MANUAL CHECKS FAILED"));
    return passed;
}

} // namespace pellimor::ManualSearch
