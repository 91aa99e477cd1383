#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <vector>

// Text as the user reads it: runs to emphasise, folding for comparison and search, the
// orders names sort in, user-perceived characters, and lists written out in reports.
// TextCompare.cpp holds the orders.

namespace pellimor {

// A run of a text to emphasise: `length` UTF-16 code units from `start`, as QString indexes
// them. The search marks its matches with these; the table cells paint them.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextSpan&) const = default;
};

} // namespace pellimor

// Text comparison that ignores letter case, and for search also accents. No locale: the same
// text folds the same way for every user. Safe from any thread.
namespace pellimor::TextFold {

// The case- and diacritic-free form of a text: canonically decomposed (NFD), without
// non-spacing and enclosing combining marks, then case-folded with the full mappings, so a
// character whose case mapping has several characters folds to all of them. "Café" and
// "CAFE\u0301" both give "cafe"; "Straße" and "STRASSE" give "strasse"; "ﬁle" gives "file".
// A lone surrogate is no character and folds to U+FFFD. Fold once and compare folded texts
// when one text is searched many times.
QString fold(const QString& text);

// fold(text) in UTF-8, appended to `out`. Folded text holds no lone surrogates, so containment
// between two such byte strings is containment between the texts.
void appendFoldedUtf8(QStringView text, QByteArray& out);
QByteArray foldUtf8(QStringView text);

// Whether `needle` occurs in `haystack` ignoring case and diacritics: "Café" contains "cafe"
// and "É" contains "e". A needle that folds to nothing (empty, or marks alone) occurs
// nowhere.
bool contains(const QString& haystack, const QString& needle);

// Every occurrence of `needle` in `haystack` under contains()'s rule, searching from the
// start and resuming after each occurrence, so occurrences never overlap ("ana" in "banana"
// is found once). A span covers whole characters of the original text, combining marks
// that follow them included, in its UTF-16 positions ("ss" in "Straße" is the "ß"). Empty
// when the needle folds to nothing.
QList<TextSpan> occurrences(const QString& haystack, const QString& needle);

// Whether `needle` occurs in `haystack` ignoring letter case only: accents count ("é" does
// not contain "e"), and canonically equivalent spellings (composed or decomposed) match.
// An empty needle occurs nowhere.
bool localizedCaseInsensitiveContains(const QString& haystack, const QString& needle);

} // namespace pellimor::TextFold

namespace pellimor::TextCompare {

// The order the file manager sorts names in: letter case ignored, accents considered, runs
// of digits compared by their value ("Event 2" before "Event 10"), in the user's language
// (English rules when the system locale is the plain "C" locale, whose collation knows no
// numbers). Both texts are compared in their composed form (NFC), so a decomposed "é" from
// a file name sorts with a composed one. Texts that are equal by those rules but not
// identical ("abc" and "ABC", "File 02" and "File 2") still get a fixed order, so a sort
// does not depend on the order of its input; 0 means the composed texts are identical.
// Returns <0, 0 or >0. Safe from any thread (each thread has its own collator).
int localizedStandard(const QString& a, const QString& b);

// localizedStandard(a, b) < 0; a strict weak order, usable with std::sort.
bool lessThan(const QString& a, const QString& b);

// Words in the user's language with letter case ignored and digits as plain characters
// ("Take 10" before "Take 9"); texts the collation calls equal are ordered by their raw text.
// Returns <0, 0 or >0. Safe from any thread.
int localizedCaseInsensitive(const QString& a, const QString& b);

// The text in its composed form (NFC), as the orders above compare it.
QString composed(const QString& text);

// How many of the texts differ. A sort rather than a set: most lists are a handful of names,
// and hashing every event name of a large catalogue cost more than the rest of the layout.
template <typename Texts> qsizetype distinctCount(qsizetype count, Texts textAt) {
    if (count < 2)
        return count;
    std::vector<const QString*> texts(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        texts[size_t(i)] = &textAt(i);
    std::sort(texts.begin(), texts.end(), [](const QString* a, const QString* b) { return *a < *b; });
    qsizetype distinct = 1;
    for (size_t i = 1; i < texts.size(); ++i) {
        if (*texts[i] != *texts[i - 1])
            ++distinct;
    }
    return distinct;
}

// Plain ascending order by Unicode code points. QString's own operator< compares UTF-16
// units, which puts characters beyond U+FFFF before U+E000–U+FFFF.
bool codePointLess(const QString& a, const QString& b);

// The order used instead of the collator's when it cannot compare numbers (a Qt built
// without ICU): runs of digits by value, other runs by case-insensitive comparison.
// Public so that every build tests it.
int digitRunCompare(const QString& a, const QString& b);

} // namespace pellimor::TextCompare

// Counting text as the user sees it. Safe from any thread.
namespace pellimor::Graphemes {

// User-perceived characters (extended grapheme clusters) of a text: a letter with its
// combining marks, an emoji with its modifiers or joined sequence, a flag, and a CR LF pair
// each count once. The empty text has none.
qsizetype count(QStringView text);

// The first `count` user-perceived characters of a text (all of it when it has fewer; none for
// a count of 0 or less), never cutting a character in two.
QString prefix(QStringView text, qsizetype count);

} // namespace pellimor::Graphemes

namespace pellimor {

// Texts as a list is written out in a report line: ["a", "b"], each item in straight double
// quotes as it is (no escaping), "[]" for none. Safe from any thread.
QString quotedList(const QStringList& items);

} // namespace pellimor
