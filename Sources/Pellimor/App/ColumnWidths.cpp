/*
 * Measures how wide a column's content draws: the widest of a list of texts at a point size scaled
 * by m_scale, the width of rows of pills, and the width of a row of icon buttons. Not every text
 * is measured. Only the few with the most characters reach the measurer, which relies on the
 * widest drawn text being among the longest.
 */
#include "App/ColumnWidths.h"

#include "Support/Text.h"

#include <algorithm>
#include <cmath>

namespace pellimor {

namespace {

constexpr double kPillPoints = 10;
constexpr double kPillPadding = 10; // 5 left and 5 right, in points before scaling

} // namespace

qsizetype ColumnWidths::characters(const QString& text) {
    // Plain ASCII has one per code unit except a CR LF pair, so most texts skip the boundary
    // finder.
    const bool plain =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    return plain ? text.size() : Graphemes::count(text);
}

double ColumnWidths::measure(const QStringList& texts, double size, TextMeasurer::Weight weight) const {
    return widest(texts, size, weight, false);
}

double ColumnWidths::measureFigures(const QStringList& texts, double size,
                                    TextMeasurer::Weight weight) const {
    return widest(texts, size, weight, true);
}

double ColumnWidths::widest(const QStringList& texts, double size, TextMeasurer::Weight weight,
                            bool figures) const {
    struct Candidate {
        const QString* text;
        qsizetype characters;
    };
    QList<Candidate> kept;
    for (const QString& text : texts) {
        if (text.isEmpty())
            continue;
        const qsizetype count = characters(text);
        // Once kCandidates texts are kept, a text no longer than the shortest kept one is dropped
        // before any sorting. A text that only ties with that shortest one is dropped too.
        if (kept.size() >= kCandidates && count <= kept.last().characters)
            continue;
        kept.append({&text, count});
        // Stable, so of equally long texts the earlier stays ahead and a later one is cut.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Candidate& a, const Candidate& b) { return a.characters > b.characters; });
        if (kept.size() > kCandidates)
            kept.removeLast();
    }
    // Each kept text is measured at size times the scale and rounded up to a whole number. The
    // largest wins, and the result is 0 when every text was empty.
    double result = 0;
    for (const Candidate& candidate : std::as_const(kept)) {
        const double points = size * m_scale;
        const double width = figures ? m_measurer->figureWidth(*candidate.text, points, weight)
                                     : m_measurer->width(*candidate.text, points, weight);
        result = std::max(result, std::ceil(width));
    }
    return result;
}

// Pill count comes from the row with the most pills, and text width from the widest row's labels
// joined with no separator, at 10 points bold. For example, rows of 2 and 3 pills with gap 4 at
// scale 1 give 3 × (4 + 10) = 42 plus that text width.
double ColumnWidths::pills(const QList<QStringList>& rows, double gap) const {
    qsizetype count = 0;
    QStringList joined;
    joined.reserve(rows.size());
    for (const QStringList& row : rows) {
        count = std::max(count, row.size());
        joined.append(row.join(QString()));
    }
    if (count == 0)
        return 0;
    return double(count) * (gap + kPillPadding * m_scale) +
           measure(joined, kPillPoints, TextMeasurer::Weight::bold);
}

// Each icon is rounded after scaling, and kButtonGap falls only between neighbours, so 3 buttons
// take 3 icons and 2 gaps. A count of zero or less takes no room.
double ColumnWidths::buttons(int count) const {
    if (count <= 0)
        return 0;
    return double(count) * std::round(kButtonIcon * m_scale) + double(count - 1) * kButtonGap;
}

} // namespace pellimor
