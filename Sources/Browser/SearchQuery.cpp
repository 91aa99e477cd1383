/*
 * Splits a search text into terms at white space, keeping the first spelling of each lower-cased
 * repeat, and stores a folded copy of each term. It then tests catalogue text for the terms and
 * finds where they occur.
 */
#include "Browser/SearchQuery.h"

#include "Support/Text.h"

#include <QSet>

namespace pellimor {

SearchQuery::SearchQuery(const QString& text) {
    QSet<QString> seen;
    // -1 while between terms; otherwise the index of the current term's first UTF-16 unit.
    qsizetype start = -1;
    // Copies text[start, end). With "ab cd" and start 3, take(5) gives "cd".
    const auto take = [&](qsizetype end) {
        const QString piece = text.mid(start, end - start);
        const QString lowered = piece.toLower();
        if (!seen.contains(lowered)) {
            seen.insert(lowered);
            tokens.append(piece);
        }
    };
    // Every white-space character of Unicode lies in the basic plane, so looking at UTF-16
    // units one by one never cuts a character that matters here.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            if (start >= 0)
                take(i);
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    // A term that runs to the end of the text has no white space after it to close it.
    if (start >= 0)
        take(text.size());

    // Folded after the repeats are dropped, so `folded` stays index-aligned with `tokens`.
    folded.reserve(tokens.size());
    for (const QString& token : std::as_const(tokens))
        folded.append(TextFold::fold(token));
}

bool SearchQuery::allIn(const QString& text) const {
    for (const QString& token : tokens) {
        if (!TextFold::contains(text, token))
            return false;
    }
    return true;
}

bool SearchQuery::anyIn(const QString& text) const {
    for (const QString& token : tokens) {
        if (TextFold::contains(text, token))
            return true;
    }
    return false;
}

QList<TextSpan> SearchQuery::highlight(const QString& text) const {
    QList<TextSpan> spans;
    for (const QString& token : tokens)
        spans.append(TextFold::occurrences(text, token));
    return spans;
}

QString SearchQuery::key() const {
    return tokens.join(QChar(0x1E));
}

} // namespace pellimor
